// The drawing seam: text, text widths, font extents, filled rectangles and lines on a window, in palette
// slots; which kind of font draws (core X fonts at scale 1, outline fonts through Xft above it, see
// drawing_outline.h) and the one graphics context stay behind it.
#pragma once

#include <X11/Xlib.h>

// FONT_DISPLAY is the number display's: the outline fonts draw it larger than FONT_NORMAL, as tall as
// the scale times the core font; at scale 1 and with the larger bitmap fonts it is FONT_NORMAL's font.
enum FontSel { FONT_SMALL = 0, FONT_NORMAL = 1, FONT_BIG = 2, FONT_DISPLAY = 3 };
constexpr int FONT_COUNT = 4;

struct FontExtents {
    int ascent, descent;  // pixels above and below the baseline
};

// Opens the three fonts for the display scale (ends the program with a message when not even "fixed"
// opens): the core fonts at scale 1; above it the outline fonts, or, when those cannot be had, the
// server's larger core fonts after one line on standard error.
void open_fonts();
// Makes the graphics context all drawing goes through; again after the windows are made anew.
void start_drawing();

// Nothing is drawn on None: start-up sets the panel's state before the window exists, and the
// panel's first Expose paints it.

// The pixel a palette slot draws with on this screen.
unsigned long slot_pixel(int slot);

// Fills a rectangle (nothing when it is empty) or the whole window with a palette slot.
void fill_rect(Window window, int x, int y, int width, int height, int slot);
void clear_window(Window window, int slot);
// A line across or down, both ends included, as thick as one layout unit: at scale N each of its
// pixels is an N x N block below and right of it.
void draw_line(Window window, int x1, int y1, int x2, int y2, int slot);
// Text with its baseline's left end at (x, y): `length` characters, or all of a terminated text. A font
// that is no FontSel draws with the font used last.
void draw_text(Window window, int x, int y, int font, int slot, const char* text, int length);
void draw_text(Window window, int x, int y, int font, int slot, const char* text);
// Takes a text drawn at (x, y) off again, leaving the background slot where its glyphs were: by
// drawing it in that slot with core fonts, by filling its ink's box with outline fonts, whose
// anti-aliased edges would not come off that way.
void erase_text(Window window, int x, int y, int font, int background, const char* text);
// The top-left width x height pixels of an image into a pixmap of the screen's depth (the icon).
void put_image(Pixmap pixmap, XImage* image, int width, int height);
// Width in pixels of the first `length` characters of a text, and the extents of a font.
int text_width(int font, const char* text, int length);
FontExtents font_extents(int font);
// Whether texts are placed by their measured width: true with the outline fonts, which are wider than
// the bitmap ones, so that a number is right-aligned by its width and a label centred on its key;
// false with the core fonts (scale 1, or the larger bitmap fonts above it), whose number font draws
// every character in one cell, so that texts go where the layout's offsets put them.
bool text_is_measured();
