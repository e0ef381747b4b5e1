// Immediate one-operand functions: each replaces the current value and shows it, leaving the
// pending binary operation alone.
#include "functions.h"

#include "calc_state.h"
#include "number_entry.h"
#include "number_format.h"
#include "operators.h"
#include "tape.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double INT32_LOWEST = -2147483648.0;
constexpr double INT32_HIGHEST = 2147483647.0;

// The integer part of x, toward zero. Values outside the 32-bit range are truncated as doubles
// too, so INT and FRAC act on every finite value; zero comes out unsigned.
double integer_part(double x) { return std::trunc(x) + 0.0; }

}  // namespace

void apply_function() {
    const double x = calc.value;
    switch (calc.current_key) {
        case '!': calc.value = factorial(x); break;
        case '@': calc.value = checked_mult(x, x); break;
        case 'R': calc.value = checked_div(1, x); break;
        case 'S': calc.value = std::sqrt(x); break;
        case 'N': calc.value = std::log(x); break;
        case 'G': calc.value = std::log10(x); break;
        case '{': calc.value = std::exp(x); break;
        case '}': calc.value = std::pow(10.0, x); break;
        case '~': calc.value = from_uint32(~to_uint32(x)); break;
        case ']': calc.value = from_uint32(to_uint32(x) & 0xFFFFu); break;
        case '[': calc.value = from_uint32(to_uint32(x)); break;
        case 'C':
            if (calc.exponent_entry) {
                flip_exponent_sign();  // CHS while an exponent is typed: its sign flips
                show_value(calc.value);
                return;
            }
            calc.value = -x;
            break;
        default: break;  // no other key names this action
    }
    show_value(calc.value);
    tape_function(x);
}

void apply_int_frac_abs() {
    const double x = calc.value;
    switch (calc.current_key) {
        case 'I': calc.value = integer_part(x); break;
        case 'F': calc.value = x - integer_part(x); break;
        case 'U': calc.value = std::fabs(x); break;
        default: break;  // no other key names this action
    }
    show_value(calc.value);
    tape_function(x);
}

// n! for an integral x from 1 to 2^31 - 1, built from the largest factor down through the
// checked product, so the first partial product that reaches the limit reports the overflow.
// Any other x (not integral, not positive, too large, undefined) is returned unchanged.
double factorial(double x) {
    if (!(x >= INT32_LOWEST && x <= INT32_HIGHEST)) return x;
    const std::int32_t n = static_cast<std::int32_t>(x);
    if (n != x || x <= 0) return x;
    double r = 1;
    for (std::int32_t i = n; i >= 1; i--) {
        r = checked_mult(r, i);
        if (calc.error != 0) break;
    }
    return r;
}
