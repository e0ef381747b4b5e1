// Binary operations: left-to-right evaluation with the repeatable "=", the checked arithmetic and the 32-bit words.
#pragma once

#include <cstdint>

constexpr double OVERFLOW_LIMIT = 1.7014117331926443e38;
constexpr int OVERFLOW_CODE = 34;

void apply_operator();
double checked_add(double a, double b);
double checked_sub(double a, double b);
double checked_mult(double a, double b);
double checked_div(double a, double b);
// Put "<operation>: <kind> error" in the display and lock the keypad with `code`.
void report_error(const char* operation, const char* kind, int code);
std::uint32_t to_uint32(double x);
double from_uint32(std::uint32_t w);
