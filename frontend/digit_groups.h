// Digit groups of the number in the display: where the thin gaps go in its whole-number part, and the
// number drawn or taken off with them; the text itself is left as it is (a gap is no character).
#pragma once

#include <X11/Xlib.h>

constexpr int DIGIT_GROUP_GAP = 2;  // layout units between two groups

// The digits of a group in a base (NumBase): 4 in binary and hexadecimal, 3 in octal and decimal.
int digit_group_size(int base);
// How many gaps lie before character `index` of a number's text in a base: one before every digit
// of the whole-number part (the digits before the point, either separator, or a hexadecimal
// exponent's "e+") that has a whole group's multiple of digits after it in that part. No X.
int gaps_before(const char* text, int index, int base);

// The pixels the gaps add to the width of a number in a base: 0 unless groupDigits is on.
int digit_group_width(const char* text, int base);
// The number's text in a base drawn with its baseline's left end at (x, y), with the gaps when
// groupDigits is on; `erase` takes it off again onto `slot` instead (as erase_text does). A text is
// taken off in the base it was drawn in, which the base may have changed from since.
void draw_number_text(Window window, int x, int y, int font, int slot, const char* text, int base, bool erase);
