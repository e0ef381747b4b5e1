// X connection and set-up: display, palette, icon, pointers, windows and their input.
#include "frontend/display_setup.h"

#include "engine/frontend_api.h"
#include "frontend/colour_rule.h"
#include "frontend/digit_chooser.h"
#include "frontend/drawing.h"
#include "frontend/drawing_outline.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"
#include "frontend/preferences.h"
#include "frontend/tape_window.h"
#include "frontend/window_options.h"
#include "frontend/wm_properties.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <unistd.h>

FrontEndState frontend;
int palette_allocated;
Pixmap help_cursor_bitmap;

namespace {

Window root_window() { return RootWindow(frontend.connection, frontend.screen); }

// The panel has a pointer of its own: set when the pointer first entered it or help mode asked for
// its pointer. Until then the panel shows its parent's and no pointer shape has been made: making one
// loads the pointer-theme library and asks the server about its extensions, round trips that
// would delay the first paint.
bool panel_pointer_set;

// What the server shows of a window before it is painted: the palette's white slot, which another
// palette makes some other colour.
unsigned long window_background() {
    return frontend.colour_display && preferences.colours_changed ? frontend.palette_pixels[PAL_WHITE]
                                                                  : frontend.white_pixel;
}

// The message of a display that cannot be opened, made before trying, so that the alarm's handler
// has only to write it out.
char no_display_message[2 * TEXT_SIZE + 64];
int no_display_length;

XErrorHandler xlib_error_handler;  // Xlib's own: prints the error and ends the program

// Windows of the program's that another client destroyed, the latest last.
constexpr int GONE_WINDOWS = 8;
Window gone_windows[GONE_WINDOWS];
int gone_count;

bool own_window(XID id) {
    if (id == None) return false;
    if (id == frontend.panel_window || id == frontend.register_window || id == digit_menu_window() ||
        id == tape_window())
        return true;
    for (Window gone : gone_windows)
        if (gone == id) return true;
    return false;
}

// Another client may destroy the program's windows at any moment; drawing on one that is gone
// earns an error, which is no fault of the program's. The DestroyNotify that comes with it tells
// the event loop what to do. The same holds for the Render pictures the outline text draws through
// on such a window (BadPicture, an extension's error code, so known by the id alone). Every other
// error is Xlib's to report. Nothing here makes a request.
int note_x_error(Display* dpy, XErrorEvent* error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && own_window(error->resourceid))
        return 0;
    if (outline_picture(error->resourceid)) return 0;
    return xlib_error_handler != nullptr ? xlib_error_handler(dpy, error) : 0;
}

void give_up_connecting(int) {
    // Only what is safe in a signal handler: the connection may be half made inside Xlib.
    ssize_t written = write(STDERR_FILENO, no_display_message, static_cast<std::size_t>(no_display_length));
    (void)written;
    _exit(1);
}

}  // namespace

void connect_display() {
    // Name the display that is tried: the one given with -d, else the one DISPLAY names.
    const char* tried = window_options.display_name;
    if (tried[0] == '\0') {
        const char* env = std::getenv("DISPLAY");
        tried = env != nullptr ? env : "";
    }
    int length = std::snprintf(no_display_message, sizeof no_display_message, "%s: Couldn't open display %s\n",
                               window_options.program_name, tried);
    no_display_length = std::clamp(length, 0, static_cast<int>(sizeof no_display_message) - 1);
    // A server that accepts the connection and never answers would hold start-up for ever.
    // The alarm must reach its handler whatever the caller left: an ignored SIGALRM is replaced for
    // the attempt, and a blocked one (the mask is inherited across exec) is let through meanwhile.
    struct sigaction give_up{}, previous{};
    give_up.sa_handler = give_up_connecting;
    sigemptyset(&give_up.sa_mask);
    sigaction(SIGALRM, &give_up, &previous);
    sigset_t alarm_only, caller_mask;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, &caller_mask);
    alarm(CONNECT_TIMEOUT_SECONDS);
    const char* name = window_options.display_name;
    frontend.connection = XOpenDisplay(name[0] != '\0' ? name : nullptr);
    alarm(0);
    sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    if (frontend.connection == nullptr) {
        std::fputs(no_display_message, stderr);
        std::exit(1);
    }
    XErrorHandler previous_handler = XSetErrorHandler(note_x_error);
    if (previous_handler != note_x_error) xlib_error_handler = previous_handler;
    frontend.screen = DefaultScreen(frontend.connection);
    frontend.white_pixel = WhitePixel(frontend.connection, frontend.screen);
    frontend.black_pixel = BlackPixel(frontend.connection, frontend.screen);
    frontend.depth = DefaultDepth(frontend.connection, frontend.screen);
    if (window_options.geometry[0] == '\0') {
        const char* geometry = XGetDefault(frontend.connection, window_options.program_name, "Geometry");
        if (geometry != nullptr) copy_text(window_options.geometry, geometry);
    }
    read_preferences(frontend.connection);
}

namespace {

// The pixels of a palette's colours, in slot order, as many as could be had; returns how many.
int allocate_colours(const unsigned char (*rgb)[3], unsigned long* pixels) {
    Visual* visual = DefaultVisual(frontend.connection, frontend.screen);
    Colormap colormap = DefaultColormap(frontend.connection, frontend.screen);
    int count = 0;
    for (int slot = 0; slot < PALETTE_SIZE; slot++) {
        XColor colour{};
        colour.red = static_cast<unsigned short>(rgb[slot][0] << 8);
        colour.green = static_cast<unsigned short>(rgb[slot][1] << 8);
        colour.blue = static_cast<unsigned short>(rgb[slot][2] << 8);
        colour.flags = DoRed | DoGreen | DoBlue;
        // On TrueColor the pixel is the one the server would answer, so no round trip is made for it.
        if (visual->c_class == TrueColor)
            pixels[count++] = rule_pixel(colour.red, colour.green, colour.blue, visual->red_mask,
                                         visual->green_mask, visual->blue_mask, visual->bits_per_rgb);
        else if (XAllocColor(frontend.connection, colormap, &colour) == 1)
            pixels[count++] = colour.pixel;
    }
    // Slots whose colour was never obtained draw in black, like the text.
    for (int slot = count; slot < PALETTE_SIZE; slot++) pixels[slot] = frontend.black_pixel;
    return count;
}

}  // namespace

void allocate_palette() {
    frontend.colour_display = false;
    palette_allocated = 0;
    Visual* visual = DefaultVisual(frontend.connection, frontend.screen);
    if (visual->map_entries <= 2) return;
    frontend.colour_display = true;
    const bool changed = preferences.colours_changed;
    int count = allocate_colours(changed ? preferences.colours : PALETTE_RGB, frontend.palette_pixels);
    palette_allocated = count;
    if (count <= 1) {
        std::fprintf(stderr, "%s: cannot allocate colors.\n", window_options.program_name);
        std::exit(1);
    }
    // The icon keeps the light palette's colours whatever the panel is drawn in.
    if (changed)
        allocate_colours(PALETTE_RGB, frontend.icon_pixels);
    else
        std::copy(std::begin(frontend.palette_pixels), std::end(frontend.palette_pixels), frontend.icon_pixels);
}

Pixmap build_icon() {
    Display* dpy = frontend.connection;
    // The picture at the display scale: each of its pixels becomes scale x scale pixels.
    const int scale = scaled(1), size = ICON_SIZE * scale;
    if (frontend.colour_display) {
        // Room for the picture at the largest scale in pixels of up to 32 bits, built in the screen's own
        // pixel format.
        static unsigned char image_data[ICON_SIZE * LARGEST_SCALE * ICON_SIZE * LARGEST_SCALE * 4];
        static XImage* image;  // kept, like every resource of the program, for the whole run
        image = XCreateImage(dpy, DefaultVisual(dpy, frontend.screen), static_cast<unsigned>(frontend.depth),
                                     ZPixmap, 0, reinterpret_cast<char*>(image_data), static_cast<unsigned>(size),
                                     static_cast<unsigned>(size), 8, 0);
        if (image != nullptr &&
            static_cast<unsigned long>(image->bytes_per_line) * static_cast<unsigned long>(size) <= sizeof image_data) {
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++) {
                    unsigned long pixel =
                        frontend.icon_pixels[ICON_PIXELS[y / scale][(x / scale) ^ 1] % PALETTE_SIZE];
                    if (image->bits_per_pixel == 8)
                        image_data[y * image->bytes_per_line + x] = static_cast<unsigned char>(pixel & 0xff);
                    else
                        XPutPixel(image, x, y, pixel);
                }
            Pixmap pixmap = XCreatePixmap(dpy, root_window(), static_cast<unsigned>(COLOUR_ICON_WIDTH * scale),
                                          static_cast<unsigned>(size), static_cast<unsigned>(frontend.depth));
            put_image(pixmap, image, COLOUR_ICON_WIDTH * scale, size);
            return pixmap;
        }
        // A pixel format beyond 32 bits: fall through to the monochrome icon.
    }
    static unsigned char bits[ICON_SIZE * LARGEST_SCALE * ICON_SIZE * LARGEST_SCALE / 8];
    words_to_bitmap_at_scale(ICON_BITS.data(), ICON_SIZE / 16, ICON_SIZE, scale, bits);
    return XCreatePixmapFromBitmapData(dpy, root_window(), reinterpret_cast<char*>(bits), static_cast<unsigned>(size),
                                       static_cast<unsigned>(size), frontend.black_pixel, frontend.white_pixel,
                                       static_cast<unsigned>(frontend.depth));
}

Cursor build_help_cursor() {
    Display* dpy = frontend.connection;
    const int scale = scaled(1), size = CURSOR_SIZE * scale;
    static unsigned char bits[CURSOR_SIZE * LARGEST_SCALE * CURSOR_SIZE * LARGEST_SCALE / 8];
    words_to_bitmap_at_scale(CURSOR_BITS.data(), CURSOR_SIZE / 16, CURSOR_SIZE, scale, bits);
    // A one-bit pixmap: the mark's pixels are 1 whatever the screen's black and white pixels are.
    help_cursor_bitmap = XCreatePixmapFromBitmapData(dpy, root_window(), reinterpret_cast<char*>(bits),
                                                     static_cast<unsigned>(size), static_cast<unsigned>(size), 1, 0, 1);
    XColor foreground{}, background{};
    background.red = background.green = background.blue = 65535;
    return XCreatePixmapCursor(dpy, help_cursor_bitmap, help_cursor_bitmap, &foreground, &background, 0, 0);
}

void create_windows(int argc, char** argv) {
    Display* dpy = frontend.connection;
    allocate_palette();
    frontend.icon_pixmap = build_icon();

    const GivenPosition given = read_position(window_options.geometry);
    frontend.places = place_windows(given, DisplayWidth(dpy, frontend.screen), DisplayHeight(dpy, frontend.screen));

    XSizeHints& hints = frontend.size_hints;
    hints = XSizeHints{};
    // With no position given, "placement: wm" leaves the panel's place to the window manager.
    const bool program_position = !preferences.wm_places || given.x_given || given.y_given;
    hints.flags = (program_position ? PPosition : 0) | PSize | PMinSize | PMaxSize |
                  (frontend.places.user_position ? USPosition : 0);
    hints.x = frontend.places.panel.x;
    hints.y = frontend.places.panel.y;
    hints.width = hints.min_width = hints.max_width = panel_width();
    hints.height = hints.min_height = hints.max_height = panel_height();

    frontend.panel_window =
        XCreateSimpleWindow(dpy, root_window(), hints.x, hints.y, static_cast<unsigned>(panel_width()),
                            static_cast<unsigned>(panel_height()), static_cast<unsigned>(window_border()),
                            frontend.black_pixel, window_background());
    create_register_window();

    intern_atoms();
    set_wm_properties(argc, argv);
    start_drawing();
    panel_pointer_set = false;
}

void note_window_gone(Window window) {
    gone_windows[gone_count++ % GONE_WINDOWS] = window;
    forget_outline_window(window);
}

void create_register_window() {
    frontend.register_window = XCreateSimpleWindow(
        frontend.connection, root_window(), frontend.places.registers.x, frontend.places.registers.y,
        static_cast<unsigned>(register_window_width()), static_cast<unsigned>(register_window_height()),
        static_cast<unsigned>(window_border()), frontend.black_pixel, window_background());
    XSelectInput(frontend.connection, frontend.register_window, ExposureMask | StructureNotifyMask);
}

void start_input() {
    Display* dpy = frontend.connection;
    XSelectInput(dpy, frontend.panel_window,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                     ExposureMask | StructureNotifyMask);
    XMapWindow(dpy, frontend.panel_window);
    // Mapped, if only as an icon: a launcher's busy feedback for the program ends here.
    panel_mapped();
}

Cursor arrow_pointer() {
    if (frontend.arrow_cursor == None) frontend.arrow_cursor = XCreateFontCursor(frontend.connection, 132);
    return frontend.arrow_cursor;
}

Cursor help_pointer() {
    if (frontend.help_cursor == None) frontend.help_cursor = build_help_cursor();
    return frontend.help_cursor;
}

void pointer_entered_panel() {
    if (panel_pointer_set) return;
    XDefineCursor(frontend.connection, frontend.panel_window, arrow_pointer());
    panel_pointer_set = true;
}

void select_pointer(int kind) {
    // Any other value is no pointer kind and changes nothing. The normal pointer waits for the
    // pointer to enter when the panel has none of its own yet.
    if (kind == POINTER_HELP) {
        XDefineCursor(frontend.connection, frontend.panel_window, help_pointer());
        panel_pointer_set = true;
    }
    if (kind == POINTER_NORMAL && panel_pointer_set)
        XDefineCursor(frontend.connection, frontend.panel_window, arrow_pointer());
}

void quit_program() {
    close_outline_fonts();
    XDestroyWindow(frontend.connection, frontend.panel_window);
    XDestroyWindow(frontend.connection, frontend.register_window);
    XFlush(frontend.connection);
    std::exit(0);
}
