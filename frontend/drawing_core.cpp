// The drawing seam on core X fonts: XDrawString and XTextWidth through the one graphics context, whose
// foreground and font are set before each call. open_fonts decides once which calls draw text: these,
// or, once outline fonts are open (scale 2 and above), drawing_outline.cpp's; rectangles and lines
// stay here.
#include "frontend/drawing.h"
#include "frontend/drawing_core.h"

#include "frontend/display_setup.h"
#include "frontend/drawing_outline.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"
#include "frontend/window_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

const char* const FONT_NAMES[] = {"6x10", "fixed", "helvetica-bold-14", "fixed"};  // by FontSel
static_assert(std::size(FONT_NAMES) == FONT_COUNT, "one name per FontSel");
const char* const BIG_FONT_PATTERN = "-*-helvetica-bold-r-normal--14-*-*-*-*-*-iso8859-1";

namespace {

XGCValues gc_values;  // rewritten before each change of the GC

// Sets the copy function along with the pixel, so a fill never inherits another drawing mode.
void set_colour(int slot) {
    gc_values.function = GXcopy;
    gc_values.foreground = slot_pixel(slot);
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground, &gc_values);
}

// The font a text is drawn or measured in: the FontSel given, or, for any other value, the one drawn
// with last. Every text call goes through here, so the calls below are given a FontSel only.
int last_font = FONT_NORMAL;

int font_for(int font) { return font >= 0 && font < FONT_COUNT ? font : last_font; }

void draw_core_text(Window window, int x, int y, int font, int slot, const char* text, int length) {
    gc_values.function = GXcopy;
    gc_values.foreground = slot_pixel(slot);
    gc_values.font = frontend.fonts[font]->fid;
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground | GCFont, &gc_values);
    XDrawString(frontend.connection, window, frontend.gc, x, y, text, length);
}

// Core glyphs come off again when drawn over in the background.
void erase_core_text(Window window, int x, int y, int font, int background, const char* text, int length) {
    draw_core_text(window, x, y, font, background, text, length);
}

int core_text_width(int font, const char* text, int length) { return XTextWidth(frontend.fonts[font], text, length); }

FontExtents core_font_extents(int font) { return {frontend.fonts[font]->ascent, frontend.fonts[font]->descent}; }

// The text calls of one kind of font.
struct TextCalls {
    void (*draw)(Window window, int x, int y, int font, int slot, const char* text, int length);
    void (*erase)(Window window, int x, int y, int font, int background, const char* text, int length);
    int (*width)(int font, const char* text, int length);
    FontExtents (*extents)(int font);
};
//                               draw               erase               width               extents
constexpr TextCalls CORE_TEXT =    {draw_core_text,    erase_core_text,    core_text_width,    core_font_extents};
constexpr TextCalls OUTLINE_TEXT = {draw_outline_text, erase_outline_text, outline_text_width, outline_font_extents};

const TextCalls* text_calls = &CORE_TEXT;  // chosen by open_fonts; the outline fonts' are measured

}  // namespace

// Tries name, alternative, then "fixed", and exits if all three fail. The result is therefore
// never null, and callers read its fid unchecked.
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
    text_calls = &CORE_TEXT;
    last_font = FONT_NORMAL;
    if (scale >= 2) {
        Visual* visual = DefaultVisual(frontend.connection, frontend.screen);
        if (open_outline_fonts(frontend.connection, frontend.screen, scale, visual->map_entries <= 2)) {
            // Outline text draws every text; the graphics context keeps a core font because it must have one.
            XFontStruct* fixed = load_font("fixed", nullptr);
            for (XFontStruct*& font : frontend.fonts) font = fixed;
            text_calls = &OUTLINE_TEXT;
        } else {
            std::fprintf(stderr, "%s: %s; the panel's text is drawn in the server's larger bitmap fonts\n",
                         window_options.program_name, outline_failure());
            for (int f = 0; f < FONT_COUNT; f++)
                if (f != FONT_DISPLAY) frontend.fonts[f] = load_font(LARGE_CORE_FONTS[f][0], LARGE_CORE_FONTS[f][1]);
            frontend.fonts[FONT_DISPLAY] = frontend.fonts[FONT_NORMAL];
        }
        return;
    }
    frontend.fonts[FONT_BIG] = load_font(FONT_NAMES[FONT_BIG], BIG_FONT_PATTERN);
    frontend.fonts[FONT_NORMAL] = load_font(FONT_NAMES[FONT_NORMAL], nullptr);
    frontend.fonts[FONT_SMALL] = load_font(FONT_NAMES[FONT_SMALL], nullptr);
    // The same name as FONT_NORMAL's: the font already loaded, with no request for it.
    frontend.fonts[FONT_DISPLAY] = frontend.fonts[FONT_NORMAL];
}

void start_drawing() {
    Display* dpy = frontend.connection;
    gc_values = XGCValues{};
    gc_values.font = frontend.fonts[FONT_NORMAL]->fid;
    gc_values.foreground = frontend.black_pixel;
    gc_values.background = frontend.white_pixel;
    gc_values.graphics_exposures = False;
    // Created on the root window, so it is valid only for drawables with that screen and root
    // depth.
    frontend.gc = XCreateGC(dpy, RootWindow(dpy, frontend.screen),
                            GCForeground | GCBackground | GCFont | GCGraphicsExposures, &gc_values);
    XSetFunction(dpy, frontend.gc, GXcopy);
    gc_values.function = GXcopy;
}

// Without colour, each slot other than PAL_WHITE becomes black, so grey and black look alike. With
// colour, a slot outside the palette gives black instead of reading past the array.
unsigned long slot_pixel(int slot) {
    if (!frontend.colour_display) return slot == PAL_WHITE ? frontend.white_pixel : frontend.black_pixel;
    if (slot < 0 || slot >= PALETTE_SIZE) return frontend.black_pixel;
    return frontend.palette_pixels[slot];
}

void fill_rect(Window window, int x, int y, int width, int height, int slot) {
    if (window == None || width <= 0 || height <= 0) return;
    set_colour(slot);
    XFillRectangle(frontend.connection, window, frontend.gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

void clear_window(Window window, int slot) {
    // A rectangle larger than either window at any scale, cut to the window by the server: asking
    // for the window's size would be a round trip, which reads all the events the server has
    // queued for the program into Xlib's queue at once.
    constexpr unsigned CLEAR_SIZE = 4096;
    if (window == None) return;
    set_colour(slot);
    XFillRectangle(frontend.connection, window, frontend.gc, 0, 0, CLEAR_SIZE, CLEAR_SIZE);
}

void draw_line(Window window, int x1, int y1, int x2, int y2, int slot) {
    if (window == None) return;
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
    last_font = font_for(font);
    if (window == None) return;
    text_calls->draw(window, x, y, last_font, slot, text, length);
}

void draw_text(Window window, int x, int y, int font, int slot, const char* text) {
    draw_text(window, x, y, font, slot, text, static_cast<int>(std::strlen(text)));
}

void erase_text(Window window, int x, int y, int font, int background, const char* text) {
    last_font = font_for(font);
    if (window == None) return;
    text_calls->erase(window, x, y, last_font, background, text, static_cast<int>(std::strlen(text)));
}

void put_image(Pixmap pixmap, XImage* image, int width, int height) {
    Display* dpy = frontend.connection;
    // Uses the screen's default context, leaving the seam's own colour and font untouched.
    XPutImage(dpy, pixmap, DefaultGC(dpy, frontend.screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
}

int text_width(int font, const char* text, int length) { return text_calls->width(font_for(font), text, length); }

FontExtents font_extents(int font) { return text_calls->extents(font_for(font)); }

bool text_is_measured() { return text_calls == &OUTLINE_TEXT; }
