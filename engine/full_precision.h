// The value held, written in full: the shortest decimal text that reads back to the same double, or the
// exact digits in binary, octal and hexadecimal; pure, no calculator state.
#pragma once

constexpr int FULL_PRECISION_DIGITS = 17;  // significant digits enough for any double in decimal

// Text of x in a base (NumBase; any other value is read as decimal) into out (size bytes, always
// terminated). Decimal: the shortest "%.Ng" (N 1 to 17) that strtod reads back as x. Binary, octal
// and hexadecimal: every digit of the exact value (each double has finitely many there), fixed when
// it fits in out, else one digit, the point, the rest of the digits and "e", sign and exponent in
// the base (the power of the base). "Error" for a value that is not finite. Returns the length.
int full_precision_text(char* out, int size, double x, int base);
