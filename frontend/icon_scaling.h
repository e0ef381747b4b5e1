// The colour icon scaled to square ARGB pictures by area averaging, for the window manager's icons
// (made at compile time in icon_art) and the icon theme's PNGs (tools/make_icons); no X.
#pragma once

constexpr int SCALED_ICON_MAX_SIZE = 512;

namespace icon_scaling {

constexpr int SQUARE = 64;       // the icon is centred on a 64 x 64 square
constexpr int ICON_WIDTH = 42;   // columns of the colour icon
constexpr int LEFT_MARGIN = (SQUARE - ICON_WIDTH) / 2;

// The overlap of source pixel s and target pixel t along one axis, in units of 1/(64 * size) of
// the square: source pixel s covers [s * size, (s + 1) * size), target pixel t covers
// [t * 64, (t + 1) * 64), so every overlap is a whole number and a target pixel's area 64 * 64.
constexpr long overlap(int s, int t, int size) {
    long s0 = static_cast<long>(s) * size, s1 = s0 + size, t0 = static_cast<long>(t) * SQUARE, t1 = t0 + SQUARE;
    long low = s0 > t0 ? s0 : t0, high = s1 < t1 ? s1 : t1;
    return high > low ? high - low : 0;
}

constexpr long rounded_ratio(long numerator, long denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

}  // namespace icon_scaling

// Row `y` of the icon drawn `size` pixels square (1 to SCALED_ICON_MAX_SIZE): the 42 x 64 colour
// icon (`pixels` as ICON_PIXELS, `palette` as PALETTE_RGB) centred on a transparent 64 x 64 square,
// scaled by area averaging in whole numbers; `size` pixels of 0xAARRGGBB with straight alpha, fully
// transparent pixels 0. The same code makes WINDOW_ICONS and the installed PNGs, so they agree.
template <typename Pixels, typename Palette, typename Row>
constexpr void icon_row_argb(const Pixels& pixels, const Palette& palette, int size, int y, Row row) {
    using namespace icon_scaling;
    if (size < 1 || size > SCALED_ICON_MAX_SIZE || y < 0 || y >= size) return;
    // The source rows under target row y, summed down each source column; the weights are
    // separable, so the sums over each target pixel's area come out as pixel by pixel.
    long column_cover[SQUARE] = {}, column_sum[SQUARE][3] = {};
    int first_sy = y * SQUARE / size, last_sy = ((y + 1) * SQUARE - 1) / size;
    for (int sy = first_sy; sy <= last_sy; sy++) {
        long wy = overlap(sy, y, size);
        for (int ix = 0; ix < ICON_WIDTH; ix++) {
            // Each stored pair of bytes holds its right pixel first.
            const auto& rgb = palette[pixels[sy][ix ^ 1] % 16];
            int sx = ix + LEFT_MARGIN;
            column_cover[sx] += wy;
            for (int c = 0; c < 3; c++) column_sum[sx][c] += wy * rgb[c];
        }
    }
    for (int x = 0; x < size; x++) {
        int first_sx = x * SQUARE / size, last_sx = ((x + 1) * SQUARE - 1) / size;
        long covered = 0, sum[3] = {0, 0, 0};
        for (int sx = first_sx; sx <= last_sx; sx++) {
            long wx = overlap(sx, x, size);
            covered += wx * column_cover[sx];
            for (int c = 0; c < 3; c++) sum[c] += wx * column_sum[sx][c];
        }
        unsigned pixel = 0;
        if (covered > 0) {
            pixel = static_cast<unsigned>(rounded_ratio(255 * covered, long{SQUARE} * SQUARE)) << 24;
            for (int c = 0; c < 3; c++) pixel |= static_cast<unsigned>(rounded_ratio(sum[c], covered)) << (16 - 8 * c);
        }
        row[x] = pixel;
    }
}
