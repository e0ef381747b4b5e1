// Number entry (to be written).
#include "number_entry.h"

void enter_digit() {}
void enter_point() {}
void enter_exponent() {}
void backspace() {}
void clear_all() {}
void clear_entry() {}
void reset_calculation() {}
void flip_exponent_sign() {}
double parse_display() { return 0; }
