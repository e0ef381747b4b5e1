// Number formatting: turns a value into display text in the current base, notation and accuracy; no drawing of its own.
#pragma once

// Largest magnitude fixed notation shows, by NumBase.
extern const double FIX_UPPER[4];
// Smallest non-zero magnitude fixed notation shows, by accuracy and NumBase.
extern const double FIX_LOWER[10][4];
// Most digits fixed notation writes; a magnitude with more integer digits is shown scientifically.
constexpr int FIX_MAX_DIGITS = 30;

// Text of x in a base (NumBase), notation (Notation) and accuracy (0 to 9; a base or accuracy out of
// range is read as decimal, or held to the nearest end) into out (size bytes, always terminated):
// fixed notation unless the notation is scientific or the magnitude lies outside what fixed notation
// shows, "Error" for a value that is not finite. Returns the length written; reads and writes
// nothing else.
int value_to_text(char* out, int size, double x, int base, int notation, int accuracy);
// Whether x has a text of digits (it is finite).
bool can_show(double x);
// A value that cannot be shown: "Error" in the display, the calculator in the error state and
// "CLR" in the operation item. The number being typed is left as it is.
void report_unshowable_value();

// Text of x in the current modes (value_to_text), in a buffer the next call reuses, and its
// effects on the calculator: the display is marked as a finished number, and a value that is not
// finite is reported (report_unshowable_value).
const char* format_value(double x);
// Show x in the display, unless the calculator is in the error state.
void show_value(double x);

// Fixed notation of x into out (size bytes, always terminated): the exact value's digits, rounded
// half up at the last place shown, with `budget` places for the digits and the point (format_value
// gives 32, format_scientific 26) and those past them cut. Returns the length written. Marks the
// display as a finished number.
int format_fixed(char* out, int size, double x, int budget);
// Scientific notation of x into out (size bytes, always terminated): mantissa, "e", sign and
// exponent digits, all in the current base; the mantissa is the exact value over the exact power
// of the base, rounded as in fixed notation (so it can read "10.00" and the like). Returns the
// length written. Marks the display as a finished number.
int format_scientific(char* out, int size, double x);
