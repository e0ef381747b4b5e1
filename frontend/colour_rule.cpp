// Read-only colours on visuals whose pixels are made of the colour's channels.
#include "frontend/colour_rule.h"

unsigned long channel_pixel(unsigned value, unsigned long mask, int bits_per_rgb) {
    if (mask == 0) return 0;
    // Counted here rather than with <bit>, whose population count can call into the compiler's
    // run-time library on processors without the instruction.
    int shift = 0, bits = 0;
    while (((mask >> shift) & 1) == 0) shift++;
    while (shift + bits < 64 && ((mask >> (shift + bits)) & 1) != 0) bits++;
    // Masks wider than a 16-bit colour value have no more levels to tell apart.
    const unsigned long max = bits >= 16 ? 65535UL : (1UL << bits) - 1;
    const int kept = bits_per_rgb < 1 ? 1 : bits_per_rgb > 16 ? 16 : bits_per_rgb;
    const unsigned top = (value & 0xffffU) >> (16 - kept);
    unsigned spread = 0;
    for (int at = 16 - kept; at > -kept; at -= kept) spread |= at >= 0 ? top << at : top >> -at;
    spread &= 0xffffU;
    // The levels rise with i: the first level past the value, or the one before it if that is nearer.
    auto level = [max](unsigned long i) { return ((i * 65535UL / max) >> 8) * 257UL; };
    unsigned long low = 0, high = max;
    while (low < high) {
        unsigned long middle = (low + high) / 2;
        if (level(middle) < spread) low = middle + 1;
        else high = middle;
    }
    unsigned long i = low;
    if (i > 0 && spread - level(i - 1) <= level(i) - spread) i--;
    return (i << shift) & mask;
}

unsigned long rule_pixel(unsigned red, unsigned green, unsigned blue, unsigned long red_mask, unsigned long green_mask,
                         unsigned long blue_mask, int bits_per_rgb) {
    return channel_pixel(red, red_mask, bits_per_rgb) | channel_pixel(green, green_mask, bits_per_rgb) |
           channel_pixel(blue, blue_mask, bits_per_rgb);
}
