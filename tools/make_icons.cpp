// Build tool: writes the program's own colour icon (ICON_PIXELS in PALETTE_RGB colours) as XPM and as
// square PNGs for the desktop icon theme. Not part of the program; runs once in the build.
//
//   make_icons DIR SIZE...   writes DIR/ciphrona.xpm (the 42 x 64 icon as the window manager shows it)
//                            and DIR/ciphrona-SIZE.png for each SIZE (the icon centred on a
//                            transparent square, scaled by area averaging)
#include "frontend/display_setup.h"  // PALETTE_RGB
#include "frontend/icon_art.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SIZE = 512;
constexpr int SQUARE = ICON_SIZE;                               // the square the icon is centred on
constexpr int LEFT_MARGIN = (SQUARE - COLOUR_ICON_WIDTH) / 2;   // transparent columns on the left

// The palette slot of icon pixel (x, y), 0 <= x < COLOUR_ICON_WIDTH: each stored pair of bytes holds
// its right pixel first.
int icon_slot(int x, int y) { return ICON_PIXELS[y][x ^ 1] % PALETTE_SIZE; }

bool write_xpm(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    bool used[PALETTE_SIZE] = {};
    int colours = 0;
    for (int y = 0; y < ICON_SIZE; y++)
        for (int x = 0; x < COLOUR_ICON_WIDTH; x++)
            if (!used[icon_slot(x, y)]) {
                used[icon_slot(x, y)] = true;
                colours++;
            }
    std::fprintf(f, "/* XPM */\nstatic char *ciphrona[] = {\n\"%d %d %d 1\",\n", COLOUR_ICON_WIDTH, ICON_SIZE,
                 colours);
    for (int slot = 0; slot < PALETTE_SIZE; slot++)
        if (used[slot])
            std::fprintf(f, "\"%c c #%02X%02X%02X\",\n", "0123456789abcdef"[slot], PALETTE_RGB[slot][0],
                         PALETTE_RGB[slot][1], PALETTE_RGB[slot][2]);
    for (int y = 0; y < ICON_SIZE; y++) {
        std::fputc('"', f);
        for (int x = 0; x < COLOUR_ICON_WIDTH; x++) std::fputc("0123456789abcdef"[icon_slot(x, y)], f);
        std::fprintf(f, "\"%s\n", y + 1 < ICON_SIZE ? "," : "");
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

// Premultiplied RGBA of the square source picture at (x, y), each component 0..1.
void square_pixel(int x, int y, double rgba[4]) {
    int ix = x - LEFT_MARGIN;
    if (ix < 0 || ix >= COLOUR_ICON_WIDTH) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
        return;
    }
    const unsigned char* rgb = PALETTE_RGB[icon_slot(ix, y)];
    for (int c = 0; c < 3; c++) rgba[c] = rgb[c] / 255.0;
    rgba[3] = 1;
}

// One scan line per row: filter byte 0, then RGBA bytes.
unsigned char raw_image[MAX_SIZE * (1 + 4 * MAX_SIZE)];
unsigned char packed_image[MAX_SIZE * (1 + 4 * MAX_SIZE) + 4096];

// Scale the square to size x size: each target pixel averages the source area it covers.
void scale_icon(int size) {
    double step = static_cast<double>(SQUARE) / size;
    for (int ty = 0; ty < size; ty++) {
        unsigned char* line = raw_image + ty * (1 + 4 * size);
        line[0] = 0;
        for (int tx = 0; tx < size; tx++) {
            double x0 = tx * step, x1 = x0 + step, y0 = ty * step, y1 = y0 + step;
            double sum[4] = {0, 0, 0, 0};
            for (int sy = static_cast<int>(y0); sy < y1 && sy < SQUARE; sy++) {
                double wy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
                for (int sx = static_cast<int>(x0); sx < x1 && sx < SQUARE; sx++) {
                    double wx = (sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0);
                    double p[4];
                    square_pixel(sx, sy, p);
                    for (int c = 0; c < 4; c++) sum[c] += p[c] * wx * wy;
                }
            }
            double area = step * step;
            double alpha = sum[3] / area;
            unsigned char* out = line + 1 + 4 * tx;
            for (int c = 0; c < 3; c++) {
                double v = alpha > 0 ? sum[c] / sum[3] : 0;
                out[c] = static_cast<unsigned char>(v * 255 + 0.5);
            }
            out[3] = static_cast<unsigned char>(alpha * 255 + 0.5);
        }
    }
}

void put_u32(std::FILE* f, unsigned long v) {
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    std::fwrite(b, 1, 4, f);
}

void put_chunk(std::FILE* f, const char* type, const unsigned char* data, unsigned long length) {
    put_u32(f, length);
    std::fwrite(type, 1, 4, f);
    if (length) std::fwrite(data, 1, length, f);
    unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (length) crc = crc32(crc, data, static_cast<uInt>(length));
    put_u32(f, crc);
}

bool write_png(const char* path, int size) {
    scale_icon(size);
    uLongf packed_length = sizeof packed_image;
    uLong raw_length = static_cast<uLong>(size) * (1 + 4 * size);
    if (compress2(packed_image, &packed_length, raw_image, raw_length, 9) != Z_OK) return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::fwrite(signature, 1, 8, f);
    unsigned char header[13] = {0};
    for (int i = 0; i < 2; i++) {
        header[4 * i + 0] = static_cast<unsigned char>(size >> 24);
        header[4 * i + 1] = static_cast<unsigned char>(size >> 16);
        header[4 * i + 2] = static_cast<unsigned char>(size >> 8);
        header[4 * i + 3] = static_cast<unsigned char>(size);
    }
    header[8] = 8;   // bits per component
    header[9] = 6;   // RGBA
    put_chunk(f, "IHDR", header, 13);
    put_chunk(f, "IDAT", packed_image, packed_length);
    put_chunk(f, "IEND", nullptr, 0);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
        return 2;
    }
    char path[4096];
    std::snprintf(path, sizeof path, "%s/ciphrona.xpm", argv[1]);
    if (!write_xpm(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
        return 1;
    }
    for (int i = 2; i < argc; i++) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > MAX_SIZE) {
            std::fprintf(stderr, "%s: size %s is not in 1-%d\n", argv[0], argv[i], MAX_SIZE);
            return 2;
        }
        std::snprintf(path, sizeof path, "%s/ciphrona-%d.png", argv[1], size);
        if (!write_png(path, size)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
            return 1;
        }
    }
    return 0;
}
