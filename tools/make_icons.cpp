// Build tool: writes the program's own colour icon (ICON_PIXELS in PALETTE_RGB colours) as XPM and as
// square PNGs for the desktop icon theme. Not part of the program; runs once in the build.
//
//   make_icons DIR SIZE...   writes DIR/ciphrona.xpm (the 42 x 64 icon as the window manager shows it)
//                            and DIR/ciphrona-SIZE.png for each SIZE (the icon centred on a
//                            transparent square, scaled by area averaging: the same pictures the
//                            program gives the window manager)
#include "frontend/icon_art.h"
#include "frontend/icon_scaling.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SIZE = SCALED_ICON_MAX_SIZE;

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

// One scan line per row: filter byte 0, then RGBA bytes.
unsigned char raw_image[MAX_SIZE * (1 + 4 * MAX_SIZE)];
unsigned char packed_image[MAX_SIZE * (1 + 4 * MAX_SIZE) + 4096];
unsigned argb_row[MAX_SIZE];

// The picture at size x size, by the code that makes the window manager's icons (_NET_WM_ICON).
void scale_icon(int size) {
    for (int y = 0; y < size; y++) {
        unsigned char* line = raw_image + y * (1 + 4 * size);
        line[0] = 0;
        icon_row_argb(ICON_PIXELS, PALETTE_RGB, size, y, argb_row);
        for (int x = 0; x < size; x++) {
            unsigned p = argb_row[x];
            unsigned char* out = line + 1 + 4 * x;
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out[3] = static_cast<unsigned char>(p >> 24);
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
