// The drawing seam's text on outline fonts through Xft, at scale 2 and above: libXft and fontconfig are
// opened at run time by their sonames, so that scale 1 neither links nor loads them; no layout.
#pragma once

#include "frontend/drawing.h"

#include <X11/Xlib.h>

// The outline face that stands in for each core font, at scale times its pixels a scale.
struct OutlineFace {
    const char* family;   // a family of fonts-dejavu-core
    bool bold;
    int core_pixel_size;  // pixel size at scale 1: the core font's, or for a monospaced face the one
                          // whose cell is as wide as the core font's
};
extern const OutlineFace OUTLINE_FACES[FONT_COUNT];  // by FontSel

// The larger core fonts used at scale 2 and above when outline text cannot be had, by FontSel: each
// role's name, then the one tried when that is missing (FONT_DISPLAY takes FONT_NORMAL's font).
extern const char* const LARGE_CORE_FONTS[FONT_COUNT][2];

// Opens the two libraries (once) and the three DejaVu faces at scale times their core pixel sizes,
// anti-aliased unless `monochrome`. False, with outline_failure() saying why and no font left open,
// when a library, a call or a face is missing (fontconfig offering another family or weight counts).
bool open_outline_fonts(Display* dpy, int screen, int scale, bool monochrome);
// Why the last open_outline_fonts failed; empty after one that succeeded.
const char* outline_failure();
// The drawing seam's text calls on outline fonts, `font` a FontSel: a text with its baseline's left
// end at (x, y) in a palette slot; the same text taken off again by filling the box of its ink, with
// one pixel more all round for its anti-aliased edge, in the background slot; a text's advance; a
// font's extents. Before the fonts are open, and after they are closed, they draw nothing and
// measure 0.
void draw_outline_text(Window window, int x, int y, int font, int slot, const char* text, int length);
void erase_outline_text(Window window, int x, int y, int font, int background, const char* text, int length);
int outline_text_width(int font, const char* text, int length);
FontExtents outline_font_extents(int font);
// Frees the drawing target of a window that is gone (another client destroyed it), so that its slot
// serves the next window; nothing for a window without one.
void forget_outline_window(Window window);
// Whether an X resource id is the Render picture of a drawing target, live or freed since its window
// went: errors about such a picture come from a window that is gone or going. Makes no request, so
// the X error handler may ask.
bool outline_picture(unsigned long id);
// Frees the drawing targets and the fonts; text then falls back to nothing.
void close_outline_fonts();
