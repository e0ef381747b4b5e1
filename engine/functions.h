// Immediate one-operand functions on the current value; they leave the pending operation alone.
#pragma once

void apply_function();
void apply_int_frac_abs();
double factorial(double x);
