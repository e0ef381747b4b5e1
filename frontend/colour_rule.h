// The pixel a server gives a read-only colour on a TrueColor visual, worked out without asking it; no X calls.
#pragma once

// The pixel bits of one channel: `value` is the colour's 16-bit value of that channel, `mask` the
// channel's bits in the pixel (e.g. 0xf800 for red at depth 16) and bits_per_rgb the visual's
// significant bits of a colour value. The value is cut to bits_per_rgb bits and those bits are
// repeated to 16; then the nearest of the channel's levels is taken (level i of max is
// ((i * 65535 / max) >> 8) * 257; on a tie the lower one) and shifted into the mask.
unsigned long channel_pixel(unsigned value, unsigned long mask, int bits_per_rgb);

// The whole pixel of a colour: the three channels' bits together.
unsigned long rule_pixel(unsigned red, unsigned green, unsigned blue, unsigned long red_mask, unsigned long green_mask,
                         unsigned long blue_mask, int bits_per_rgb);
