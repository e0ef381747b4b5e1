// Immediate functions (to be written).
#include "functions.h"

void apply_function() {}
void apply_int_frac_abs() {}
double factorial(double x) { return x; }
