// Binary operations: the pending operator applied strictly left to right, the repeatable "=",
// the four arithmetic operations that refuse results beyond OVERFLOW_LIMIT, the power and the
// 32-bit logic.
#include "operators.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "number_format.h"
#include "tape.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double TWO_POW_32 = 4294967296.0;
constexpr double TWO_POW_36 = 68719476736.0;
constexpr double PERCENT = 0.01;
const double LOG_OVERFLOW_LIMIT = std::log(OVERFLOW_LIMIT);
constexpr double UNDEFINED = std::numeric_limits<double>::quiet_NaN();

// r raised to the power x. A positive base goes through the host's pow; a zero or negative base
// follows the rules of a desk calculator: 0^x only for x > 0, a negative base only with an
// integral exponent. Anything else is undefined and shows as "Error"; so is any power of an
// undefined exponent, 1 to it included, which pow alone would make 1.
double power(double r, double x) {
    if (std::isnan(x)) return UNDEFINED;
    if (r > 0) return std::pow(r, x);
    if (r == 0) return x > 0 ? 0.0 : UNDEFINED;
    if (r < 0 && x == std::trunc(x)) {
        const double magnitude = std::pow(-r, x);
        return std::fmod(x, 2.0) != 0 ? -magnitude : magnitude;
    }
    return UNDEFINED;  // a negative base with a fraction as exponent, or r undefined
}

double logical(char op, double r, double x) {
    const std::uint32_t a = to_uint32(r);
    const std::uint32_t b = to_uint32(x);
    switch (op) {
        case '&': return from_uint32(a & b);
        case '|': return from_uint32(a | b);
        case '^': return from_uint32(a ^ b);
        default: return from_uint32(~(a ^ b));  // 'n', XNOR
    }
}

// The new result of the pending operator applied to r (left) and x (right).
double operate(char op, double r, double x) {
    switch (op) {
        case '+': return checked_add(r, x);
        case '-': return checked_sub(r, x);
        case 'x': return checked_mult(r, x);
        case '/': return checked_div(r, x);
        case '%': return PERCENT * x * r;
        case 'Y': return power(r, x);
        case '&':
        case '|':
        case '^':
        case 'n': return logical(op, r, x);
        default: return x;  // '?' (nothing pending) or a trigonometric key
    }
}

}  // namespace

void apply_operator() {
    const char key = calc.current_key;
    const bool repeated = key == '=' && calc.previous_key == '=';
    if (repeated) {
        // Again with the kept operand; a newly typed number becomes the right operand.
        if (calc.number_typed)
            calc.result = calc.last_operand;
        else
            calc.value = calc.last_operand;
    }
    if (key != '=' && calc.previous_key == '=') calc.pending_operator = '?';  // start from the value shown
    const double left = calc.result, operand = calc.value;
    calc.result = operate(calc.pending_operator, calc.result, calc.value);
    show_value(calc.result);
    tape_operation(key, calc.pending_operator, repeated, left, operand);
    if (!repeated) calc.last_operand = calc.value;
    calc.value = calc.result;
    if (key != '=') calc.pending_operator = key;
    calc.previous_key = key;
    calc.exponent_entry = 0;
    calc.number_typed = 0;
}

// Only the upper side of a sum or difference is checked; an undefined operand passes through.
double checked_add(double a, double b) {
    if (OVERFLOW_LIMIT - a < b) {
        report_error("add", "OVERFLOW", OVERFLOW_CODE);
        return 0;
    }
    return a + b;
}

double checked_sub(double a, double b) {
    if (OVERFLOW_LIMIT - a < -b) {
        report_error("sub", "OVERFLOW", OVERFLOW_CODE);
        return 0;
    }
    return a - b;
}

// Products and quotients are tested in logarithms, so that the test itself never overflows.
double checked_mult(double a, double b) {
    if (a == 0 || b == 0) return 0;
    if (std::log(std::fabs(a)) + std::log(std::fabs(b)) >= LOG_OVERFLOW_LIMIT) {
        report_error("mult", "OVERFLOW", OVERFLOW_CODE);
        return 0;
    }
    return a * b;
}

double checked_div(double a, double b) {
    if (a == 0) return 0;
    if (b == 0 || std::log(std::fabs(a)) - std::log(std::fabs(b)) >= LOG_OVERFLOW_LIMIT) {
        report_error("div", "OVERFLOW", OVERFLOW_CODE);
        return 0;
    }
    return a / b;
}

void report_error(const char* operation, const char* kind, int code) {
    std::snprintf(calc.display, sizeof calc.display, "%s: %s error", operation, kind);
    show_item(ITEM_DISPLAY, calc.display);
    calc.error = code;
    show_item(ITEM_OP, "CLR");
    // The message is a finished display: the next digit must not extend it.
    calc.new_entry = 1;
    calc.point_typed = 0;
    calc.exponent_entry = 0;
}

std::uint32_t to_uint32(double x) {
    if (!(x >= -TWO_POW_36 && x <= TWO_POW_36)) return 0;  // beyond 2^36, or undefined
    while (x < 0) x += TWO_POW_32;
    while (x > TWO_POW_32) x -= TWO_POW_32;
    // Now 0 <= x <= 2^32: the conversion to a 64-bit integer is always defined.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(x) & 0xFFFFFFFF);
}

double from_uint32(std::uint32_t w) { return static_cast<double>(w); }
