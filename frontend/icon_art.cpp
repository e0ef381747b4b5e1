// The program's pictures, made at compile time from a short description of each.
#include "frontend/icon_art.h"

#include "frontend/icon_scaling.h"

namespace {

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

}  // namespace

constexpr unsigned char PALETTE_RGB[PALETTE_SIZE][3] = {
    {255, 255, 255}, {255, 50, 0},    {255, 128, 0},   {255, 255, 0},   {128, 255, 128}, {50, 128, 255},
    {128, 128, 255}, {0, 158, 158},   {255, 192, 192}, {50, 178, 255},  {128, 128, 128}, {200, 200, 200},
    {225, 225, 255}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
};

constexpr std::array<unsigned char, 256> BIT_REVERSE = make_bit_reverse();

constexpr std::array<unsigned short, CURSOR_SIZE> CURSOR_BITS = {
    0x0000, 0x03C0, 0x07E0, 0x0E70, 0x0830, 0x0030, 0x0030, 0x0060,
    0x00C0, 0x0180, 0x0300, 0x0300, 0x0000, 0x0000, 0x0300, 0x0300,
};

constexpr std::array<unsigned short, ICON_SIZE * ICON_SIZE / 16> ICON_BITS = make_icon_bits();

constexpr std::array<std::array<unsigned char, ICON_SIZE>, ICON_SIZE> ICON_PIXELS = make_icon_pixels();

namespace {

static_assert(icon_scaling::SQUARE == ICON_SIZE && icon_scaling::ICON_WIDTH == COLOUR_ICON_WIDTH);

constexpr std::array<unsigned, WINDOW_ICON_ITEMS> make_window_icons() {
    std::array<unsigned, WINDOW_ICON_ITEMS> t{};
    int at = 0;
    for (int size : WINDOW_ICON_SIZES) {
        t[at++] = static_cast<unsigned>(size);
        t[at++] = static_cast<unsigned>(size);
        for (int y = 0; y < size; y++, at += size) icon_row_argb(ICON_PIXELS, PALETTE_RGB, size, y, t.begin() + at);
    }
    return t;
}

}  // namespace

constexpr std::array<unsigned, WINDOW_ICON_ITEMS> WINDOW_ICONS = make_window_icons();

void words_to_bitmap(const unsigned short* words, int count, unsigned char* bytes) {
    for (int i = 0; i < count; i++) {
        bytes[2 * i] = BIT_REVERSE[(words[i] >> 8) & 0xff];
        bytes[2 * i + 1] = BIT_REVERSE[words[i] & 0xff];
    }
}

void words_to_bitmap_at_scale(const unsigned short* words, int words_per_row, int rows, int scale,
                              unsigned char* bytes) {
    if (scale == 1) {
        words_to_bitmap(words, words_per_row * rows, bytes);
        return;
    }
    const int row_bytes = (16 * words_per_row * scale + 7) / 8;
    for (int y = 0; y < rows * scale; y++)
        for (int b = 0; b < row_bytes; b++) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; bit++) {
                int x = (8 * b + bit) / scale;  // the picture's pixel this bit repeats
                if (x < 16 * words_per_row && (words[(y / scale) * words_per_row + x / 16] & (0x8000 >> (x % 16))))
                    byte = static_cast<unsigned char>(byte | (1 << bit));
            }
            bytes[y * row_bytes + b] = byte;
        }
}
