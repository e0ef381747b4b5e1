// Number entry: digits, point, exponent, backspace and clear edit the display text; parse_display reads it back.
#pragma once

// Largest digit value a digit key may enter, by NumBase.
extern const int MAX_DIGIT[4];
// A digit or point is appended only while the display text is shorter than this, by NumBase.
extern const int MAX_ENTRY_LENGTH[4];

void enter_digit();
void enter_point();
void enter_exponent();
void backspace();
void clear_all();
void clear_entry();
void reset_calculation();
// CHS while an exponent is typed: flip the exponent's sign, re-read the value, end exponent entry.
void flip_exponent_sign();
// Value of the current display text in the current base; 0 for a text that holds no number.
double parse_display();
