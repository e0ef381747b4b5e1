// X connection and set-up: display, fonts, palette, icon, pointers, windows and their properties.
#include "frontend/display_setup.h"

#include "config/options.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

FrontEndState frontend;
int palette_allocated;
Pixmap help_cursor_bitmap;

const unsigned char PALETTE_RGB[PALETTE_SIZE][3] = {
    {255, 255, 255}, {255, 50, 0},    {255, 128, 0},   {255, 255, 0},   {128, 255, 128}, {50, 128, 255},
    {128, 128, 255}, {0, 158, 158},   {255, 192, 192}, {50, 178, 255},  {128, 128, 128}, {200, 200, 200},
    {225, 225, 255}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
};

const char* const FONT_NAMES[3] = {"6x10", "fixed", "helvetica-bold-14"};
const char* const BIG_FONT_PATTERN = "-*-helvetica-bold-r-normal--14-*-*-*-*-*-iso8859-1";

namespace {

// ---- Bitmap tables, made at compile time from a short description of each picture ----

constexpr std::array<unsigned char, 256> make_bit_reverse() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; i++) {
        int r = 0;
        for (int b = 0; b < 8; b++)
            if (i & (1 << b)) r |= 1 << (7 - b);
        t[i] = static_cast<unsigned char>(r);
    }
    return t;
}

// Three-by-five digit shapes for the icons' displays: rows top to bottom, bit 2 leftmost.
constexpr unsigned char DIGIT_SHAPES[3][5] = {
    {7, 1, 7, 1, 7},  // 3
    {2, 6, 2, 2, 7},  // 1
    {5, 5, 7, 1, 1},  // 4
};

// Is (x, y) a set pixel of "3.14" drawn at (left, top) with each shape pixel scale x scale?
constexpr bool display_digits(int x, int y, int left, int top, int scale) {
    // Positions of 3, the point, 1, 4 in shape pixels: 3 wide each, one column apart, the point one wide.
    const int columns[4] = {0, 4, 6, 10};
    for (int d = 0; d < 4; d++) {
        int dx = x - (left + columns[d] * scale);
        int dy = y - top;
        if (dy < 0 || dy >= 5 * scale || dx < 0) continue;
        int sx = dx / scale, sy = dy / scale;
        if (d == 1) {
            if (sx == 0 && sy == 4) return true;
            continue;
        }
        if (sx > 2) continue;
        int shape = d == 0 ? 0 : d - 1;
        if (DIGIT_SHAPES[shape][sy] & (4 >> sx)) return true;
    }
    return false;
}

// The colour icon: the palette slot of pixel (x, y), a calculator seen from the front with its top and
// right side showing as a hatched edge, a display with black digits on white, and four rows of four keys.
constexpr unsigned char colour_icon_slot(int x, int y) {
    constexpr unsigned char WHITE = 0, DIGIT_KEY = 9, OPERATOR_KEY = 12, GREY = 10, BODY = 11, BLACK = 13;
    if (x >= COLOUR_ICON_WIDTH) return WHITE;
    bool front = x <= 38 && y >= 3 && y <= 63;
    if (front) {
        if (x == 0 || x == 38 || y == 3 || y == 63) return BLACK;
        if (x >= 4 && x <= 34 && y >= 7 && y <= 17) {
            if (x == 4 || x == 34 || y == 7 || y == 17) return BLACK;
            return display_digits(x, y, 18, 10, 1) ? BLACK : WHITE;
        }
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 4; j++) {
                int x0 = 5 + 8 * k, y0 = 22 + 10 * j;
                if (x < x0 || x > x0 + 5 || y < y0 || y > y0 + 7) continue;
                if (x == x0 || x == x0 + 5 || y == y0 || y == y0 + 7) return BLACK;
                return k < 3 ? DIGIT_KEY : OPERATOR_KEY;
            }
        return BODY;
    }
    // The edge: three pixels deep, slanting up and to the right from the front face.
    bool top_edge = y <= 2 && x >= 3 - y && x <= 41 - y;
    bool right_edge = x >= 39 && y >= 41 - x && y <= 101 - x;
    if (top_edge || right_edge) return (x + y) % 2 == 0 ? BLACK : GREY;
    return WHITE;
}

// ICON_PIXELS keeps the pixels in pairs, the right pixel of each pair first.
constexpr std::array<std::array<unsigned char, ICON_SIZE>, ICON_SIZE> make_icon_pixels() {
    std::array<std::array<unsigned char, ICON_SIZE>, ICON_SIZE> t{};
    for (int y = 0; y < ICON_SIZE; y++)
        for (int x = 0; x < ICON_SIZE; x++) t[y][x] = colour_icon_slot(x ^ 1, y);
    return t;
}

// The monochrome icon: is pixel (x, y) black? A calculator with a thick outline, a display reading
// 3.14 and four rows of four keys, the right-hand column filled.
constexpr bool mono_icon_black(int x, int y) {
    if (x < 8 || x > 55 || y < 4 || y > 59) return false;
    if (x <= 9 || x >= 54 || y <= 5 || y >= 58) return true;
    if (x >= 13 && x <= 50 && y >= 9 && y <= 22) {
        if (x == 13 || x == 50 || y == 9 || y == 22) return true;
        return display_digits(x, y, 23, 11, 2);
    }
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++) {
            int x0 = 11 + 11 * k, y0 = 26 + 8 * j;
            if (x < x0 || x > x0 + 8 || y < y0 || y > y0 + 5) continue;
            if (x == x0 || x == x0 + 8 || y == y0 || y == y0 + 5) return true;
            return k == 3;
        }
    return false;
}

// ICON_BITS: four 16-bit words per row, bit 15 of a word its leftmost pixel.
constexpr std::array<unsigned short, 256> make_icon_bits() {
    std::array<unsigned short, 256> t{};
    for (int y = 0; y < ICON_SIZE; y++)
        for (int w = 0; w < 4; w++) {
            unsigned word = 0;
            for (int i = 0; i < 16; i++)
                if (mono_icon_black(16 * w + i, y)) word |= 1u << (15 - i);
            t[y * 4 + w] = static_cast<unsigned short>(word);
        }
    return t;
}

constexpr std::array<unsigned char, 256> BIT_REVERSE_TABLE = make_bit_reverse();
constexpr std::array<std::array<unsigned char, ICON_SIZE>, ICON_SIZE> ICON_PIXEL_TABLE = make_icon_pixels();
constexpr std::array<unsigned short, 256> ICON_BIT_TABLE = make_icon_bits();

// Turn rows of 16-bit words (bit 15 leftmost) into X bitmap bytes (least significant bit leftmost).
void words_to_bitmap(const unsigned short* words, int count, unsigned char* bytes) {
    for (int i = 0; i < count; i++) {
        bytes[2 * i] = BIT_REVERSE[(words[i] >> 8) & 0xff];
        bytes[2 * i + 1] = BIT_REVERSE[words[i] & 0xff];
    }
}

Window root_window() { return RootWindow(frontend.connection, frontend.screen); }

}  // namespace

const unsigned char BIT_REVERSE[256] = {
#define R(i) BIT_REVERSE_TABLE[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

const unsigned short CURSOR_BITS[16] = {0x0000, 0x03C0, 0x07E0, 0x0E70, 0x0830, 0x0030, 0x0030, 0x0060,
                                        0x00C0, 0x0180, 0x0300, 0x0300, 0x0000, 0x0000, 0x0300, 0x0300};

const unsigned short ICON_BITS[256] = {
#define W(i) ICON_BIT_TABLE[i]
#define W8(i) W(i), W(i + 1), W(i + 2), W(i + 3), W(i + 4), W(i + 5), W(i + 6), W(i + 7)
#define W64(i) W8(i), W8(i + 8), W8(i + 16), W8(i + 24), W8(i + 32), W8(i + 40), W8(i + 48), W8(i + 56)
    W64(0), W64(64), W64(128), W64(192)
#undef W64
#undef W8
#undef W
};

// 64 rows of 64 palette slots; in each pair of bytes the second is the left pixel.
const unsigned char ICON_PIXELS[ICON_SIZE][ICON_SIZE] = {
#define P(y, x) ICON_PIXEL_TABLE[y][x]
#define P8(y, x) P(y, x), P(y, x + 1), P(y, x + 2), P(y, x + 3), P(y, x + 4), P(y, x + 5), P(y, x + 6), P(y, x + 7)
#define ROW(y) {P8(y, 0), P8(y, 8), P8(y, 16), P8(y, 24), P8(y, 32), P8(y, 40), P8(y, 48), P8(y, 56)}
#define ROW8(y) ROW(y), ROW(y + 1), ROW(y + 2), ROW(y + 3), ROW(y + 4), ROW(y + 5), ROW(y + 6), ROW(y + 7)
    ROW8(0), ROW8(8), ROW8(16), ROW8(24), ROW8(32), ROW8(40), ROW8(48), ROW8(56)
#undef ROW8
#undef ROW
#undef P8
#undef P
};

void connect_display() {
    frontend.connection = XOpenDisplay(options.display_name[0] != '\0' ? options.display_name : nullptr);
    if (frontend.connection == nullptr) {
        // Name the display that was tried: the one given with -d, else the one DISPLAY names.
        const char* tried = options.display_name;
        if (tried[0] == '\0') {
            const char* env = std::getenv("DISPLAY");
            tried = env != nullptr ? env : "";
        }
        std::fprintf(stderr, "%s: Couldn't open display %s\n", options.program_name, tried);
        std::exit(1);
    }
    frontend.screen = DefaultScreen(frontend.connection);
    frontend.white_pixel = WhitePixel(frontend.connection, frontend.screen);
    frontend.black_pixel = BlackPixel(frontend.connection, frontend.screen);
    frontend.depth = DefaultDepth(frontend.connection, frontend.screen);
    if (options.geometry[0] == '\0') {
        const char* geometry = XGetDefault(frontend.connection, options.program_name, "Geometry");
        if (geometry != nullptr) copy_text(options.geometry, geometry);
    }
}

XFontStruct* load_font(const char* name, const char* alternative) {
    XFontStruct* font = XLoadQueryFont(frontend.connection, name);
    if (font == nullptr && alternative != nullptr) font = XLoadQueryFont(frontend.connection, alternative);
    if (font == nullptr) font = XLoadQueryFont(frontend.connection, "fixed");
    if (font == nullptr) {
        std::perror("couldn't get the default font.");
        std::exit(1);
    }
    return font;
}

void load_fonts() {
    frontend.fonts[FONT_BIG] = load_font(FONT_NAMES[FONT_BIG], BIG_FONT_PATTERN);
    frontend.fonts[FONT_NORMAL] = load_font(FONT_NAMES[FONT_NORMAL], nullptr);
    frontend.display_char_width = 6;
    frontend.fonts[FONT_SMALL] = load_font(FONT_NAMES[FONT_SMALL], nullptr);
    frontend.current_font = frontend.fonts[FONT_NORMAL];
}

void allocate_palette() {
    frontend.colour_display = false;
    palette_allocated = 0;
    Visual* visual = DefaultVisual(frontend.connection, frontend.screen);
    if (visual->map_entries <= 2) return;
    frontend.colour_display = true;
    Colormap colormap = DefaultColormap(frontend.connection, frontend.screen);
    int count = 0;
    for (int slot = 0; slot < PALETTE_SIZE; slot++) {
        XColor colour{};
        colour.red = static_cast<unsigned short>(PALETTE_RGB[slot][0] << 8);
        colour.green = static_cast<unsigned short>(PALETTE_RGB[slot][1] << 8);
        colour.blue = static_cast<unsigned short>(PALETTE_RGB[slot][2] << 8);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(frontend.connection, colormap, &colour) == 1) frontend.palette_pixels[count++] = colour.pixel;
    }
    palette_allocated = count;
    if (count <= 1) {
        std::fprintf(stderr, "%s: cannot allocate colors.\n", options.program_name);
        std::exit(1);
    }
    // Slots whose colour was never obtained draw in black, like the text.
    for (int slot = count; slot < PALETTE_SIZE; slot++) frontend.palette_pixels[slot] = frontend.black_pixel;
}

Pixmap build_icon() {
    Display* dpy = frontend.connection;
    if (frontend.colour_display) {
        // Room for 64 x 64 pixels of up to 32 bits; the image is built in the screen's own pixel format.
        static unsigned char image_data[ICON_SIZE * ICON_SIZE * 4];
        static XImage* image;  // kept, like every resource of the program, for the whole run
        image = XCreateImage(dpy, DefaultVisual(dpy, frontend.screen), static_cast<unsigned>(frontend.depth),
                                     ZPixmap, 0, reinterpret_cast<char*>(image_data), ICON_SIZE, ICON_SIZE, 8, 0);
        if (image != nullptr &&
            static_cast<unsigned long>(image->bytes_per_line) * ICON_SIZE <= sizeof image_data) {
            for (int y = 0; y < ICON_SIZE; y++)
                for (int x = 0; x < ICON_SIZE; x++) {
                    unsigned long pixel = frontend.palette_pixels[ICON_PIXELS[y][x ^ 1] % PALETTE_SIZE];
                    if (image->bits_per_pixel == 8)
                        image_data[y * image->bytes_per_line + x] = static_cast<unsigned char>(pixel & 0xff);
                    else
                        XPutPixel(image, x, y, pixel);
                }
            Pixmap pixmap = XCreatePixmap(dpy, root_window(), COLOUR_ICON_WIDTH, ICON_SIZE,
                                          static_cast<unsigned>(frontend.depth));
            XPutImage(dpy, pixmap, DefaultGC(dpy, frontend.screen), image, 0, 0, 0, 0, COLOUR_ICON_WIDTH, ICON_SIZE);
            return pixmap;
        }
        // A pixel format beyond 32 bits: fall through to the monochrome icon.
    }
    static unsigned char bits[ICON_SIZE * ICON_SIZE / 8];
    words_to_bitmap(ICON_BITS, 256, bits);
    return XCreatePixmapFromBitmapData(dpy, root_window(), reinterpret_cast<char*>(bits), ICON_SIZE, ICON_SIZE,
                                       frontend.black_pixel, frontend.white_pixel,
                                       static_cast<unsigned>(frontend.depth));
}

Cursor build_help_cursor() {
    Display* dpy = frontend.connection;
    static unsigned char bits[32];
    words_to_bitmap(CURSOR_BITS, 16, bits);
    // A one-bit pixmap: the mark's pixels are 1 whatever the screen's black and white pixels are.
    help_cursor_bitmap =
        XCreatePixmapFromBitmapData(dpy, root_window(), reinterpret_cast<char*>(bits), 16, 16, 1, 0, 1);
    XColor foreground{}, background{};
    background.red = background.green = background.blue = 65535;
    return XCreatePixmapCursor(dpy, help_cursor_bitmap, help_cursor_bitmap, &foreground, &background, 0, 0);
}

constexpr int WINDOW_BORDER = 2;  // border width of both windows

void create_windows(int argc, char** argv) {
    Display* dpy = frontend.connection;
    allocate_palette();
    frontend.icon_pixmap = build_icon();

    XSizeHints& hints = frontend.size_hints;
    hints = XSizeHints{};
    hints.flags = PPosition | PSize | PMinSize | PMaxSize;
    hints.x = hints.y = 0;
    hints.width = hints.min_width = hints.max_width = PANEL_WIDTH;
    hints.height = hints.min_height = hints.max_height = PANEL_HEIGHT;
    if (options.geometry[0] != '\0') {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        int mask = XParseGeometry(options.geometry, &x, &y, &width, &height);
        // Any int can come out of the geometry: positions are worked out wide, then kept where both
        // windows, borders included, lie within the 16-bit coordinates of the X protocol.
        long long position_x = x, position_y = y;
        constexpr long long LAST_X = 32767 - REGISTER_WINDOW_OFFSET - PANEL_WIDTH - 2 * WINDOW_BORDER;
        constexpr long long LAST_Y = 32767 - PANEL_HEIGHT - 2 * WINDOW_BORDER;
        if (mask & XValue) {
            if (mask & XNegative) position_x += DisplayWidth(dpy, frontend.screen) - PANEL_WIDTH;
            hints.x = static_cast<int>(std::clamp(position_x, -32768LL, LAST_X));
            hints.flags |= USPosition;
        }
        if (mask & YValue) {
            if (mask & YNegative) position_y += DisplayHeight(dpy, frontend.screen) - PANEL_HEIGHT;
            hints.y = static_cast<int>(std::clamp(position_y, -32768LL, LAST_Y));
            hints.flags |= USPosition;
        }
    }

    frontend.panel_window = XCreateSimpleWindow(dpy, root_window(), hints.x, hints.y, PANEL_WIDTH, PANEL_HEIGHT,
                                                WINDOW_BORDER, frontend.black_pixel, frontend.white_pixel);
    frontend.register_window =
        XCreateSimpleWindow(dpy, root_window(), hints.x + REGISTER_WINDOW_OFFSET, hints.y, PANEL_WIDTH,
                            REGISTER_WINDOW_HEIGHT, WINDOW_BORDER, frontend.black_pixel, frontend.white_pixel);

    frontend.wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    frontend.wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, frontend.panel_window, &frontend.wm_delete_window, 1);

    XSetStandardProperties(dpy, frontend.panel_window, "ciphrona", nullptr, frontend.icon_pixmap, argv, argc, &hints);

    XWMHints& wm = frontend.wm_hints;
    wm = XWMHints{};
    wm.flags = InputHint | IconPixmapHint;
    wm.input = True;
    wm.icon_pixmap = frontend.icon_pixmap;
    wm.icon_x = options.icon_x;
    wm.icon_y = options.icon_y;
    if (options.icon_position_given) wm.flags |= IconPositionHint;
    if (options.start_iconic) {
        wm.initial_state = IconicState;
        wm.flags |= StateHint;
    }
    XSetWMHints(dpy, frontend.panel_window, &wm);

    frontend.gc_values = XGCValues{};
    frontend.gc_values.font = frontend.fonts[FONT_NORMAL]->fid;
    frontend.gc_values.foreground = frontend.black_pixel;
    frontend.gc_values.background = frontend.white_pixel;
    frontend.gc_values.graphics_exposures = False;
    frontend.gc = XCreateGC(dpy, root_window(), GCForeground | GCBackground | GCFont | GCGraphicsExposures,
                            &frontend.gc_values);
    XSetFunction(dpy, frontend.gc, GXcopy);
    frontend.gc_values.function = GXcopy;

    frontend.arrow_cursor = XCreateFontCursor(dpy, 132);
    frontend.help_cursor = build_help_cursor();
}

void start_input() {
    Display* dpy = frontend.connection;
    XSelectInput(dpy, frontend.panel_window,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                     ExposureMask);
    XMapWindow(dpy, frontend.panel_window);
    XSelectInput(dpy, frontend.register_window, ExposureMask);
    // Xlib reads the keyboard map and its locale tables at the first key it translates; do that
    // now, so that the user's first key costs no more than any other.
    XKeyEvent key{};
    key.type = KeyPress;
    key.display = dpy;
    key.window = frontend.panel_window;
    key.keycode = static_cast<unsigned>(XKeysymToKeycode(dpy, XK_0));
    char text[8];
    KeySym keysym;
    XLookupString(&key, text, static_cast<int>(sizeof text), &keysym, nullptr);
}

void select_pointer(int kind) {
    // Any other value is no pointer kind and changes nothing.
    if (kind == POINTER_HELP) XDefineCursor(frontend.connection, frontend.panel_window, frontend.help_cursor);
    if (kind == POINTER_NORMAL) XDefineCursor(frontend.connection, frontend.panel_window, frontend.arrow_cursor);
}

void iconify_panel() {
    Display* dpy = frontend.connection;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = frontend.panel_window;
    event.xclient.message_type = XInternAtom(dpy, "WM_CHANGE_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = IconicState;
    XSendEvent(dpy, root_window(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
}

void quit_program() {
    XDestroyWindow(frontend.connection, frontend.panel_window);
    XDestroyWindow(frontend.connection, frontend.register_window);
    XFlush(frontend.connection);
    std::exit(0);
}
