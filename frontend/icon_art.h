// The program's pictures: the palette's colours, the colour and the monochrome icon, the colour icon's
// pictures for the window manager, the help pointer's mark and the bit order of X bitmaps, as constant
// tables made at compile time; shared with tools/make_icons. No X.
#pragma once

#include <array>
#include <iterator>

constexpr int ICON_SIZE = 64;          // both icons are drawn on 64 x 64
constexpr int COLOUR_ICON_WIDTH = 42;  // the colour icon uses the left 42 columns
constexpr int CURSOR_SIZE = 16;        // the help pointer's mark is 16 x 16
constexpr int PALETTE_SIZE = 16;

// The sixteen palette colours, 8 bits per component, in slot order.
extern const unsigned char PALETTE_RGB[PALETTE_SIZE][3];

// Each byte with its bits in the opposite order.
extern const std::array<unsigned char, 256> BIT_REVERSE;
// The help pointer's mark: one 16-bit word per row, bit 15 its leftmost pixel.
extern const std::array<unsigned short, CURSOR_SIZE> CURSOR_BITS;
// The monochrome icon: four 16-bit words per row, bit 15 of a word its leftmost pixel, a set bit black.
extern const std::array<unsigned short, ICON_SIZE * ICON_SIZE / 16> ICON_BITS;
// The colour icon: 64 rows of 64 palette slots; in each pair of bytes the second is the left pixel.
extern const std::array<std::array<unsigned char, ICON_SIZE>, ICON_SIZE> ICON_PIXELS;

// The colour icon as the window manager's _NET_WM_ICON: for each size its width, its height and its rows
// of 0xAARRGGBB, centred on a transparent square and scaled by area averaging (icon_scaling.h). The
// sizes docks and task bars draw, the largest the picture's own, so that none is blown up and the
// property stays small (it goes to the server at every start); a larger icon is the theme's PNGs.
constexpr int WINDOW_ICON_SIZES[] = {16, 32, 48, 64};
constexpr int window_icon_items() {
    int items = 0;
    for (int size : WINDOW_ICON_SIZES) items += 2 + size * size;
    return items;
}
constexpr int WINDOW_ICON_ITEMS = window_icon_items();
static_assert(WINDOW_ICON_SIZES[std::size(WINDOW_ICON_SIZES) - 1] == ICON_SIZE, "the largest is the drawn size");
extern const std::array<unsigned, WINDOW_ICON_ITEMS> WINDOW_ICONS;

// Rows of 16-bit words (bit 15 leftmost) as X bitmap bytes (least significant bit leftmost).
void words_to_bitmap(const unsigned short* words, int count, unsigned char* bytes);
// The same picture, `rows` rows of `words_per_row` words, with each pixel made scale x scale pixels:
// rows of 16 x words_per_row x scale bits, padded to whole bytes.
void words_to_bitmap_at_scale(const unsigned short* words, int words_per_row, int rows, int scale,
                              unsigned char* bytes);
