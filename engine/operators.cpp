// Binary operations (to be written).
#include "operators.h"

void apply_operator() {}
double checked_add(double a, double b) { return a + b; }
double checked_sub(double a, double b) { return a - b; }
double checked_mult(double a, double b) { return a * b; }
double checked_div(double a, double b) { return a / b; }
void report_error(const char*, const char*, int) {}
std::uint32_t to_uint32(double) { return 0; }
double from_uint32(std::uint32_t w) { return w; }
