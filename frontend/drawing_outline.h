// The drawing seam's text on outline fonts through Xft, at scale 2 and above: libXft and fontconfig are
// opened at run time by their sonames, so that scale 1 neither links nor loads them; no layout.
#pragma once

#include <X11/Xlib.h>

struct _XftFont;
struct _XftDraw;

constexpr int OUTLINE_FONT_COUNT = 3;    // one per FontSel
constexpr int OUTLINE_WINDOW_COUNT = 3;  // the panel, the register window, the digit menu
constexpr int OUTLINE_REASON_SIZE = 160;

// The outline face that stands in for each core font, at scale times its pixels a scale.
struct OutlineFace {
    const char* family;   // a family of fonts-dejavu-core
    bool bold;
    int core_pixel_size;  // pixel size at scale 1: the core font's, or for a monospaced face the one
                          // whose cell is as wide as the core font's
};
extern const OutlineFace OUTLINE_FACES[OUTLINE_FONT_COUNT];

// The larger core fonts used at scale 2 and above when outline text cannot be had, by FontSel: each
// role's name, then the one tried when that is missing.
extern const char* const LARGE_CORE_FONTS[OUTLINE_FONT_COUNT][2];

struct OutlineText {
    bool ready;                               // every font is open: text goes through Xft
    _XftFont* fonts[OUTLINE_FONT_COUNT];      // by FontSel
    Window windows[OUTLINE_WINDOW_COUNT];     // the windows drawn on so far, each with its
    _XftDraw* draws[OUTLINE_WINDOW_COUNT];    // drawing target, made at its first text
    bool colours_known;                       // the palette's colours have been read
    unsigned short rgb[16][3];                // the colour of each palette slot's pixel, 16 bits a component
    char reason[OUTLINE_REASON_SIZE];         // why outline text could not be had
};

extern OutlineText outline;

// Opens the two libraries (once) and the three DejaVu faces at scale times their core pixel sizes,
// anti-aliased unless `monochrome`. False, with `outline.reason` set and no font left open, when a
// library, a call or a face is missing (fontconfig offering another family or weight counts).
bool open_outline_fonts(Display* dpy, int screen, int scale, bool monochrome);
// Text with its baseline's left end at (x, y) in a palette slot's pixel.
void draw_outline_text(Window window, int x, int y, int font, int slot, unsigned long pixel, const char* text,
                       int length);
// The advance of a text, a font's extents, and the box of a text's ink drawn at (x, y) with one pixel
// more all round for its anti-aliased edge.
int outline_text_width(int font, const char* text, int length);
void outline_font_extents(int font, int* ascent, int* descent);
void outline_ink_box(int font, int x, int y, const char* text, int length, int* left, int* top, int* width,
                     int* height);
// Frees the drawing targets and the fonts; text then falls back to nothing.
void close_outline_fonts();
