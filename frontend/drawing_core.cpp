// The drawing seam on core X fonts: XDrawString and XTextWidth through the one graphics context, whose
// foreground and font are set before each call. Once outline fonts are open (scale 2 and above), text
// goes to drawing_outline.cpp instead; rectangles and lines stay here.
#include "frontend/drawing.h"
#include "frontend/drawing_core.h"

#include "frontend/display_setup.h"
#include "frontend/drawing_outline.h"
#include "frontend/window_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const FONT_NAMES[3] = {"6x10", "fixed", "helvetica-bold-14"};
const char* const BIG_FONT_PATTERN = "-*-helvetica-bold-r-normal--14-*-*-*-*-*-iso8859-1";

namespace {

XFontStruct* current_font;  // the font last chosen by draw_text
int outline_font = FONT_NORMAL;  // the same with outline fonts
XGCValues gc_values;        // rewritten before each change of the GC

XFontStruct* font_of(int font) {
    if (font >= FONT_SMALL && font <= FONT_BIG) return frontend.fonts[font];
    return current_font;
}

void set_colour(int slot) {
    gc_values.function = GXcopy;
    gc_values.foreground = slot_pixel(slot);
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground, &gc_values);
}

}  // namespace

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

void open_fonts() {
    const int scale = scaled(1);
    if (scale >= 2) {
        Visual* visual = DefaultVisual(frontend.connection, frontend.screen);
        if (open_outline_fonts(frontend.connection, frontend.screen, scale, visual->map_entries <= 2)) {
            // Outline text draws every text; the graphics context keeps a core font because it must have one.
            XFontStruct* fixed = load_font("fixed", nullptr);
            for (XFontStruct*& font : frontend.fonts) font = fixed;
        } else {
            std::fprintf(stderr, "%s: %s; the panel's text is drawn in the server's larger bitmap fonts\n",
                         window_options.program_name, outline.reason);
            for (int f = 0; f < FONT_COUNT; f++)
                frontend.fonts[f] = load_font(LARGE_CORE_FONTS[f][0], LARGE_CORE_FONTS[f][1]);
        }
        current_font = frontend.fonts[FONT_NORMAL];
        return;
    }
    frontend.fonts[FONT_BIG] = load_font(FONT_NAMES[FONT_BIG], BIG_FONT_PATTERN);
    frontend.fonts[FONT_NORMAL] = load_font(FONT_NAMES[FONT_NORMAL], nullptr);
    frontend.fonts[FONT_SMALL] = load_font(FONT_NAMES[FONT_SMALL], nullptr);
    current_font = frontend.fonts[FONT_NORMAL];
}

void start_drawing() {
    Display* dpy = frontend.connection;
    gc_values = XGCValues{};
    gc_values.font = frontend.fonts[FONT_NORMAL]->fid;
    gc_values.foreground = frontend.black_pixel;
    gc_values.background = frontend.white_pixel;
    gc_values.graphics_exposures = False;
    frontend.gc = XCreateGC(dpy, RootWindow(dpy, frontend.screen),
                            GCForeground | GCBackground | GCFont | GCGraphicsExposures, &gc_values);
    XSetFunction(dpy, frontend.gc, GXcopy);
    gc_values.function = GXcopy;
}

unsigned long slot_pixel(int slot) {
    if (!frontend.colour_display) return slot == PAL_WHITE ? frontend.white_pixel : frontend.black_pixel;
    if (slot < 0 || slot >= PALETTE_SIZE) return frontend.black_pixel;
    return frontend.palette_pixels[slot];
}

void fill_rect(Window window, int x, int y, int width, int height, int slot) {
    if (width <= 0 || height <= 0) return;
    set_colour(slot);
    XFillRectangle(frontend.connection, window, frontend.gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

void clear_window(Window window, int slot) {
    // A rectangle larger than either window at any scale, cut to the window by the server: asking
    // for the window's size would be a round trip, which reads all the events the server has
    // queued for the program into Xlib's queue at once.
    constexpr unsigned CLEAR_SIZE = 4096;
    set_colour(slot);
    XFillRectangle(frontend.connection, window, frontend.gc, 0, 0, CLEAR_SIZE, CLEAR_SIZE);
}

void draw_line(Window window, int x1, int y1, int x2, int y2, int slot) {
    set_colour(slot);
    const int thickness = scaled(1);
    if (thickness == 1) {
        XDrawLine(frontend.connection, window, frontend.gc, x1, y1, x2, y2);
        return;
    }
    XFillRectangle(frontend.connection, window, frontend.gc, std::min(x1, x2), std::min(y1, y2),
                   static_cast<unsigned>(std::abs(x2 - x1) + thickness),
                   static_cast<unsigned>(std::abs(y2 - y1) + thickness));
}

void draw_text(Window window, int x, int y, int font, int slot, const char* text, int length) {
    if (outline.ready) {
        if (font >= FONT_SMALL && font <= FONT_BIG) outline_font = font;
        draw_outline_text(window, x, y, outline_font, slot, slot_pixel(slot), text, length);
        return;
    }
    current_font = font_of(font);
    gc_values.function = GXcopy;
    gc_values.foreground = slot_pixel(slot);
    gc_values.font = current_font->fid;
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground | GCFont, &gc_values);
    XDrawString(frontend.connection, window, frontend.gc, x, y, text, length);
}

void draw_text(Window window, int x, int y, int font, int slot, const char* text) {
    draw_text(window, x, y, font, slot, text, static_cast<int>(std::strlen(text)));
}

void erase_text(Window window, int x, int y, int font, int background, const char* text) {
    if (!outline.ready) {
        draw_text(window, x, y, font, background, text);
        return;
    }
    if (font >= FONT_SMALL && font <= FONT_BIG) outline_font = font;
    int length = static_cast<int>(std::strlen(text)), left = 0, top = 0, width = 0, height = 0;
    if (length == 0) return;
    outline_ink_box(outline_font, x, y, text, length, &left, &top, &width, &height);
    fill_rect(window, left, top, width, height, background);
}

void put_image(Pixmap pixmap, XImage* image, int width, int height) {
    Display* dpy = frontend.connection;
    XPutImage(dpy, pixmap, DefaultGC(dpy, frontend.screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
}

int text_width(int font, const char* text, int length) {
    if (outline.ready) return outline_text_width(font >= FONT_SMALL && font <= FONT_BIG ? font : outline_font, text, length);
    return XTextWidth(font_of(font), text, length);
}

FontExtents font_extents(int font) {
    if (outline.ready) {
        FontExtents extents{};
        outline_font_extents(font >= FONT_SMALL && font <= FONT_BIG ? font : outline_font, &extents.ascent,
                             &extents.descent);
        return extents;
    }
    const XFontStruct* f = font_of(font);
    return {f->ascent, f->descent};
}
