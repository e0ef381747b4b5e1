// Number formatting: turns a value into display text in the current base, notation and accuracy; no drawing of its own.
#pragma once

// Text of x in the current modes, in a buffer the next call reuses. A value that is not
// finite gives "Error" and puts the calculator in the error state.
const char* format_value(double x);
// Show x in the display, unless the calculator is in the error state.
void show_value(double x);
