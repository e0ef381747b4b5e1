// The full text of a value.
#include "engine/full_precision.h"

#include "engine/calc_state.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Characters into a bounded buffer; what does not fit is counted and dropped.
struct Out {
    char* text;
    int size;
    int length;
};

void put(Out& o, char c) {
    if (o.length < o.size - 1) o.text[o.length] = c;
    o.length++;
}

int finish(Out& o) {
    int end = o.length < o.size - 1 ? o.length : o.size - 1;
    if (o.size > 0) o.text[end] = '\0';
    return end;
}

int decimal_text(char* out, int size, double x) {
    for (int digits = 1; digits <= FULL_PRECISION_DIGITS; digits++) {
        int length = std::snprintf(out, static_cast<std::size_t>(size), "%.*g", digits, x);
        if (length >= 0 && length < size && std::strtod(out, nullptr) == x) return length;
    }
    int length = std::snprintf(out, static_cast<std::size_t>(size), "%.*g", FULL_PRECISION_DIGITS, x);
    return length < 0 ? 0 : length < size ? length : size - 1;
}

// Floor division, for digit positions below the point.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// x = mantissa * 2^exponent, with base 2^bits: the digit at position p (p 0 the units, -1 the first
// after the point) is bits [p * bits, p * bits + bits) of the exact value.
int power_of_two_text(char* out, int size, double x, int bits) {
    Out o{out, size, 0};
    if (x < 0) {
        put(o, '-');
        x = -x;
    }
    if (x == 0) {
        put(o, '0');
        return finish(o);
    }
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);  // x = fraction 2^exponent, fraction in [0.5, 1)
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        exponent++;
    }
    int top_bit = exponent;
    for (std::uint64_t m = mantissa; m > 1; m >>= 1) top_bit++;
    auto digit = [&](int position) {
        int value = 0;
        for (int b = bits - 1; b >= 0; b--) {
            int bit = position * bits + b - exponent;
            value = value * 2 + (bit >= 0 && bit < 64 ? static_cast<int>((mantissa >> bit) & 1) : 0);
        }
        return DIGITS[value];
    };
    const int high = floor_div(top_bit, bits), low = floor_div(exponent, bits);
    const int start = o.length;
    // Fixed: the units digit always, the point only with digits after it.
    for (int p = high > 0 ? high : 0; p >= 0; p--) put(o, digit(p));
    if (low < 0) put(o, '.');
    for (int p = -1; p >= low; p--) put(o, digit(p));
    if (o.length < o.size) return finish(o);
    // Too long for fixed: the same digits with the power of the base.
    o.length = start;
    put(o, digit(high));
    if (low < high) put(o, '.');
    for (int p = high - 1; p >= low; p--) put(o, digit(p));
    put(o, 'e');
    put(o, high < 0 ? '-' : '+');
    int power = high < 0 ? -high : high;
    const int radix = 1 << bits;
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = DIGITS[power % radix];
        power /= radix;
    } while (power > 0 && count < 16);
    while (count > 0) put(o, reversed[--count]);
    return finish(o);
}

}  // namespace

int full_precision_text(char* out, int size, double x, int base) {
    if (size <= 0) return 0;
    if (!std::isfinite(x)) return static_cast<int>(copy_text(out, static_cast<std::size_t>(size), "Error"));
    switch (base) {
        case BASE_BIN: return power_of_two_text(out, size, x, 1);
        case BASE_OCT: return power_of_two_text(out, size, x, 3);
        case BASE_HEX: return power_of_two_text(out, size, x, 4);
        case BASE_DEC: break;
    }
    return decimal_text(out, size, x);
}
