// Every shown value is written by format_value: values against texts in every base, notation and accuracy.
#include <gtest/gtest.h>

#include "support/engine_run.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"
#include "engine/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct FormatRow {
    double x;
    int base;
    int notation;
    int accuracy;
    const char* expected;
};

std::string describe(const FormatRow& row) {
    char text[128];
    std::snprintf(text, sizeof text, "x=%.17g base=%s notation=%s accuracy=%d", row.x, BASE_NAMES[row.base],
                  NOTATION_NAMES[row.notation], row.accuracy);
    return text;
}

void set_modes(int base, int notation, int accuracy) {
    calc.base = base;
    calc.notation = notation;
    calc.accuracy = accuracy;
    calc.error = 0;
}

constexpr int B = BASE_BIN, O = BASE_OCT, D = BASE_DEC, H = BASE_HEX;
constexpr int FIX = NOTATION_FIX, SCI = NOTATION_SCI;

const FormatRow FORMAT_ROWS[] = {
    // Decimal, fixed, accuracy 2.
    {0, D, FIX, 2, "0.00"},
    {12.5, D, FIX, 2, "12.50"},
    {-3, D, FIX, 2, "-3.00"},
    {123.456, D, FIX, 2, "123.46"},
    {9.999, D, FIX, 2, "10.00"},
    {1.005, D, FIX, 2, "1.00"},
    {2.675, D, FIX, 2, "2.67"},
    {0.125, D, FIX, 2, "0.13"},
    {0.1, D, FIX, 2, "0.10"},
    {0.09, D, FIX, 2, "9.00e-02"},
    {-0.004, D, FIX, 2, "-4.00e-03"},
    {2e36, D, FIX, 2, "2.00e+36"},
    {1e300, D, FIX, 2, "1.00e+300"},
    {1e-300, D, FIX, 2, "1.00e-300"},
    {0.0999999999, D, FIX, 2, "10.00e-02"},
    {-0.0, D, FIX, 2, "0.00"},
    {1234567.891, D, FIX, 2, "1234567.89"},
    // Hexadecimal, octal, binary.
    {255, H, FIX, 2, "ff.00"},
    {0.5, H, FIX, 2, "0.80"},
    {65535, H, FIX, 0, "ffff"},
    {-255.5, H, FIX, 1, "-ff.8"},
    {3054.75, H, FIX, 2, "bee.c0"},
    {5.5, B, FIX, 2, "101.10"},
    {0.5, B, FIX, 2, "0.10"},
    {0.49, B, FIX, 2, "10.00e-10"},
    {0.125, O, FIX, 2, "0.10"},
    {511, O, FIX, 3, "777.000"},
    // Accuracies 0 to 9.
    {7, D, FIX, 0, "7"},
    {12.5, D, FIX, 0, "13"},
    {0.5, D, FIX, 0, "5e-01"},
    {1, D, FIX, 0, "1"},
    {0.3, D, FIX, 1, "3.0e-01"},
    {0.01, D, FIX, 3, "0.010"},
    {0.00999, D, FIX, 3, "9.990e-03"},
    {0.001, D, FIX, 3, "1.000e-03"},
    {3.141592653589793, D, FIX, 9, "3.141592654"},
    {1e-8, D, FIX, 9, "0.000000010"},
    {9e-9, D, FIX, 9, "9.000000000e-09"},
    {2.0 / 3.0, D, FIX, 5, "0.66667"},
    // Scientific notation.
    {1234.5, D, SCI, 2, "1.23e+03"},
    {-1234.5, D, SCI, 2, "-1.23e+03"},
    {100, D, SCI, 2, "1.00e+02"},
    {0, D, SCI, 2, "0.00e+00"},
    {-0.0, D, SCI, 2, "0.00e+00"},
    {9.999, D, SCI, 2, "10.00e+00"},
    {1e-05, D, SCI, 2, "1.00e-05"},
    {100, D, SCI, 0, "1e+02"},
    {1e150, D, SCI, 2, "10.00e+149"},
    {1.7976931348623157e308, D, SCI, 9, "1.797693135e+308"},
    {4.9406564584124654e-324, D, SCI, 9, "4.940656458e-324"},
    {std::ldexp(1.0, 40), H, SCI, 2, "1.00e+0a"},
    {255, H, SCI, 2, "f.f0e+01"},
    {5, B, SCI, 2, "1.01e+10"},
    {7, B, SCI, 2, "1.11e+10"},
    {0.25, B, SCI, 2, "1.00e-10"},
    {64, O, SCI, 2, "1.00e+02"},
    {std::ldexp(1.0, 400), H, SCI, 2, "1.00e+64"},
    // Binary exponents of 8 and more: every digit in binary.
    {128, B, SCI, 2, "1.00e+111"},
    {256, B, SCI, 2, "1.00e+1000"},
    {std::ldexp(1.0, 100), B, SCI, 2, "1.00e+1100100"},
    {std::ldexp(1.0, -9), B, SCI, 2, "1.00e-1001"},
    {4.9406564584124654e-324, B, SCI, 2, "1.00e-10000110010"},
    // Fixed/scientific boundaries per base and accuracy.
    {0.0625, H, FIX, 2, "0.10"},
    {0.0624, H, FIX, 2, "f.f9e-02"},
    {0.015625, O, FIX, 3, "0.010"},
    {0.0156, O, FIX, 3, "7.771e-03"},
    {0.25, B, FIX, 3, "0.010"},
    {0.24, B, FIX, 3, "1.111e-11"},
    {1e-5, D, FIX, 6, "0.000010"},
    {2.328306437e-10, H, FIX, 9, "0.000000010"},
    {1e35, D, FIX, 2, "10.00e+34"},
    {1073741823, B, FIX, 2, "111111111111111111111111111111"},
    {1073741824, B, FIX, 2, "1.00e+11110"},
    {std::ldexp(1.0, 36), B, FIX, 2, "1.00e+100100"},
    {std::ldexp(1.0, 37), B, FIX, 2, "1.00e+100101"},
    {999999999999.0, D, FIX, 2, "999999999999.00"},
    {123456789012345678.0, D, FIX, 2, "123456789012345680.00"},
    {1e29, D, FIX, 2, "99999999999999991433150857216.0"},
    {1e30, D, FIX, 2, "1.00e+30"},
    {1e30, D, FIX, 0, "1e+30"},
    // Exact halves round up, in every base; the digits are those of the double's exact value.
    {10.5, D, FIX, 0, "11"},
    {100.5, D, FIX, 0, "101"},
    {-12.5, D, FIX, 0, "-13"},
    {0.375, D, FIX, 2, "0.38"},
    {0.625, D, FIX, 2, "0.63"},
    {-0.875, D, FIX, 2, "-0.88"},
    {0.0009765625, D, FIX, 9, "0.000976563"},
    {8.5, H, FIX, 0, "9"},
    {1.0625, O, FIX, 1, "1.1"},
    {0.625, B, FIX, 2, "0.11"},
    {std::ldexp(1.0, 70), D, FIX, 2, "1180591620717411303424.00"},
    {std::ldexp(1.0, 99), D, FIX, 0, "633825300114114700748351602688"},
    {1073741823.875, B, FIX, 2, "10.00e+11101"},
    // The mantissa is the exact value over the exact power of the base, rounded once.
    {2315, D, SCI, 2, "2.32e+03"},
    {125, D, SCI, 1, "1.3e+02"},
    {0.125, D, SCI, 1, "1.3e-01"},
    {1.5e22, D, SCI, 0, "2e+22"},
    {1.25e22, D, SCI, 1, "1.2e+22"},  // the double is 12499999999999998951424
    {-2.5e-4, D, SCI, 0, "-3e-04"},
    {std::ldexp(1.0, 70), D, SCI, 9, "1.180591621e+21"},
};

}  // namespace

TEST(NumbersFormat, ValuesInEveryBaseNotationAndAccuracy) {
    engine_start();
    for (const FormatRow& row : FORMAT_ROWS) {
        set_modes(row.base, row.notation, row.accuracy);
        calc.new_entry = 0;
        calc.point_typed = 1;
        calc.exponent_entry = 1;
        EXPECT_STREQ(format_value(row.x), row.expected) << describe(row);
        EXPECT_EQ(calc.error, 0) << describe(row);
        EXPECT_EQ(calc.new_entry, 1) << describe(row);
        EXPECT_EQ(calc.point_typed, 0) << describe(row);
        EXPECT_EQ(calc.exponent_entry, 0) << describe(row);
    }
    set_modes(D, FIX, 2);
}

// The same rows through the pure formatter, whose modes are its arguments: the text alone, with the
// calculator's modes set to others and its entry state and error left untouched; a value that is not
// finite is named and not reported.
TEST(NumbersFormat, PureFormatterWritesOnlyItsText) {
    engine_start();
    set_modes(H, SCI, 7);
    calc.new_entry = 0;
    calc.point_typed = 1;
    calc.exponent_entry = 1;
    copy_text(calc.display, "12.");
    for (const FormatRow& row : FORMAT_ROWS) {
        char text[TEXT_SIZE];
        const int length = value_to_text(text, TEXT_SIZE, row.x, row.base, row.notation, row.accuracy);
        EXPECT_STREQ(text, row.expected) << describe(row);
        EXPECT_EQ(length, static_cast<int>(std::strlen(row.expected))) << describe(row);
    }
    char text[TEXT_SIZE];
    value_to_text(text, TEXT_SIZE, std::numeric_limits<double>::infinity(), D, FIX, 2);
    EXPECT_STREQ(text, "Error");
    // Modes out of range read as decimal and as the nearest accuracy.
    value_to_text(text, TEXT_SIZE, 12.5, 7, FIX, -3);
    EXPECT_STREQ(text, "13");
    value_to_text(text, TEXT_SIZE, 0.5, -1, FIX, 12);
    EXPECT_STREQ(text, "0.500000000");
    EXPECT_EQ(calc.base, H);
    EXPECT_EQ(calc.notation, SCI);
    EXPECT_EQ(calc.accuracy, 7);
    EXPECT_EQ(calc.new_entry, 0);
    EXPECT_EQ(calc.point_typed, 1);
    EXPECT_EQ(calc.exponent_entry, 1);
    EXPECT_EQ(calc.error, 0);
    EXPECT_STREQ(calc.display, "12.");
    set_modes(D, FIX, 2);
}

TEST(NumbersFormat, NonFiniteValuesShowErrorAndLock) {
    engine_start();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double x : values) {
        reset_calculator();
        press_keys("12.E");
        EXPECT_STREQ(format_value(x), "Error") << "x=" << x;
        EXPECT_STREQ(calc.display, "Error") << "x=" << x;
        EXPECT_EQ(calc.exponent_entry, 0) << "x=" << x;
        EXPECT_NE(calc.error, 0) << "x=" << x;
        EXPECT_STREQ(recording.items[ITEM_OP], "CLR") << "x=" << x;
        EXPECT_EQ(calc.new_entry, 1) << "x=" << x;
        EXPECT_EQ(calc.point_typed, 0) << "x=" << x;
        // show_value changes nothing while the error lasts.
        show_value(5);
        EXPECT_STREQ(calc.display, "Error") << "x=" << x;
        // Digits are refused by the error lock; clr ends it.
        press_keys("7");
        EXPECT_STREQ(calc.display, "Error") << "x=" << x;
        press_keys(std::string(1, static_cast<char>(KEY_DEL)));
        EXPECT_EQ(calc.error, 0) << "x=" << x;
        EXPECT_STREQ(calc.display, "0.00") << "x=" << x;
    }
}

TEST(NumbersFormat, ShowValuePutsTheTextInTheDisplay) {
    engine_start();
    show_value(255);
    EXPECT_STREQ(calc.display, "255.00");
    calc.base = BASE_HEX;
    show_value(255);
    EXPECT_STREQ(calc.display, "ff.00");
    calc.base = BASE_DEC;
    calc.notation = NOTATION_SCI;
    show_value(255);
    EXPECT_STREQ(calc.display, "2.55e+02");
    calc.notation = NOTATION_FIX;
}

// Fixed notation from the smallest magnitude of each base and accuracy on; below it, and from 31
// integer digits on, scientific notation.
TEST(NumbersFormat, FixedAndScientificBoundaries) {
    engine_start();
    for (int base = BASE_BIN; base <= BASE_HEX; base++) {
        for (int accuracy = 0; accuracy <= 9; accuracy++) {
            set_modes(base, FIX, accuracy);
            const std::string where = std::string(BASE_NAMES[base]) + " accuracy " + std::to_string(accuracy);
            const double lower = FIX_LOWER[accuracy][base];
            const double exact = accuracy < 2 ? 1 : std::pow(RADIX[base], -(accuracy - 1));
            EXPECT_NEAR(lower, exact, exact * 1e-9) << where;
            const double below = std::nextafter(lower, 0.0);
            EXPECT_EQ(std::strchr(format_value(lower), 'e'), nullptr) << where << ": " << format_value(lower);
            EXPECT_EQ(std::strchr(format_value(-lower), 'e'), nullptr) << where << ": " << format_value(-lower);
            EXPECT_NE(std::strchr(format_value(below), 'e'), nullptr) << where << ": " << format_value(below);
            EXPECT_NE(std::strchr(format_value(-below), 'e'), nullptr) << where << ": " << format_value(-below);
            // 30 integer digits are the most fixed notation writes; the point and fraction give way.
            const double wide = std::pow(RADIX[base], 30) - std::pow(RADIX[base], 20);
            const std::string text = format_value(wide);
            EXPECT_EQ(text.size(), 30u) << where << ": " << text;
            EXPECT_EQ(text.find_first_of(".e"), std::string::npos) << where << ": " << text;
            EXPECT_NE(std::strchr(format_value(std::pow(RADIX[base], 30)), 'e'), nullptr) << where;
            EXPECT_NE(std::strchr(format_value(FIX_UPPER[base]), 'e'), nullptr) << where;
            EXPECT_NE(std::strchr(format_value(std::nextafter(FIX_UPPER[base], INFINITY)), 'e'), nullptr) << where;
            EXPECT_STREQ(format_value(0), accuracy == 0 ? "0" : (std::string("0.") + std::string(accuracy, '0')).c_str())
                << where;
        }
    }
    set_modes(D, FIX, 2);
}

// The renderers write only into the field they are given, whatever the value.
TEST(NumbersFormat, RenderersStayInsideTheirField) {
    engine_start();
    set_modes(BASE_BIN, NOTATION_FIX, 9);
    const double values[] = {-1073741823.75, 0x1p-1074, -1.7976931348623157e308, 0,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double x : values) {
        for (int size = 1; size <= 40; size++) {
            char field[48];
            std::memset(field, '#', sizeof field);
            const int fixed = format_fixed(field, size, x, 32);
            EXPECT_LT(fixed, size) << "x=" << x << " size " << size;
            EXPECT_EQ(field[fixed], '\0') << "x=" << x << " size " << size;
            for (int i = size; i < 48; i++) ASSERT_EQ(field[i], '#') << "x=" << x << " size " << size;
            std::memset(field, '#', sizeof field);
            const int scientific = format_scientific(field, size, x);
            EXPECT_LT(scientific, size) << "x=" << x << " size " << size;
            EXPECT_EQ(field[scientific], '\0') << "x=" << x << " size " << size;
            for (int i = size; i < 48; i++) ASSERT_EQ(field[i], '#') << "x=" << x << " size " << size;
        }
    }
    char field[64];
    format_scientific(field, sizeof field, -1.7976931348623157e308);
    EXPECT_STREQ(field, "-10.000000000e+1111111111");  // the mantissa rounds up to the base
    format_fixed(field, sizeof field, std::numeric_limits<double>::infinity(), 32);
    EXPECT_STREQ(field, "Error");
    EXPECT_EQ(calc.error, 0);  // only format_value puts the calculator in the error state
    set_modes(D, FIX, 2);
}

namespace {

// The reference: a plain big integer in 32-bit words, least significant first.
struct BigInt {
    std::vector<std::uint32_t> words;

    void multiply(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (std::uint32_t& w : words) {
            const std::uint64_t p = static_cast<std::uint64_t>(w) * m + carry;
            w = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry != 0) words.push_back(static_cast<std::uint32_t>(carry));
    }
    std::uint32_t divide(std::uint32_t d) {
        std::uint64_t remainder = 0;
        for (std::size_t i = words.size(); i-- > 0;) {
            const std::uint64_t n = remainder << 32 | words[i];
            words[i] = static_cast<std::uint32_t>(n / d);
            remainder = n % d;
        }
        while (!words.empty() && words.back() == 0) words.pop_back();
        return static_cast<std::uint32_t>(remainder);
    }
};

// The largest power of the radix that a 32-bit word holds, and its exponent.
void word_power(int radix, std::uint32_t& power, int& digits) {
    power = 1;
    digits = 0;
    while (static_cast<std::uint64_t>(power) * radix <= 0xffffffffu) {
        power = power * radix;
        digits = digits + 1;
    }
}

// Every digit of |x| in a radix (the expansion of a double ends in every even radix): the value is
// 0.d1 d2 d3 ... times radix^point, d1 not 0 (no digits for 0).
struct Expansion {
    std::vector<int> digits;
    int point = 0;
};

Expansion expand(double x, int radix) {
    int e2 = 0;
    const double f = std::frexp(std::fabs(x), &e2);
    const std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(f, 53));
    e2 = e2 - 53;
    BigInt z;
    z.words = {static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
    std::uint32_t power = 0;
    int per_word = 0;
    word_power(radix, power, per_word);
    // z = |x| * radix^scale, an integer: multiply by 2^e2, or by radix^scale and then divide by 2^-e2.
    int scale = 0;
    if (e2 >= 0) {
        for (int i = 0; i < e2; i++) z.multiply(2);
    } else {
        const int bits_per_digit = radix == 10 ? 1 : (radix == 2 ? 1 : (radix == 8 ? 3 : 4));
        scale = (-e2 + bits_per_digit - 1) / bits_per_digit;
        for (int i = 0; i < scale; i++) z.multiply(static_cast<std::uint32_t>(radix));
        for (int i = 0; i < -e2; i++) EXPECT_EQ(z.divide(2), 0u);
    }
    std::vector<int> low_first;
    while (!z.words.empty()) {
        std::uint32_t chunk = z.divide(power);
        for (int i = 0; i < per_word; i++) {
            low_first.push_back(static_cast<int>(chunk % radix));
            chunk = chunk / radix;
        }
    }
    while (!low_first.empty() && low_first.back() == 0) low_first.pop_back();
    Expansion out;
    out.digits.assign(low_first.rbegin(), low_first.rend());
    out.point = static_cast<int>(out.digits.size()) - scale;
    return out;
}

// The digits of the integer nearest |x| / radix^e * radix^accuracy, a half going up, leading zeros dropped.
std::vector<int> rounded(const Expansion& x, int radix, int accuracy, int e) {
    const int keep = x.point - e + accuracy;  // digits of the expansion left of the rounding place
    std::vector<int> n;
    for (int i = 0; i < keep; i++) n.push_back(i < static_cast<int>(x.digits.size()) ? x.digits[i] : 0);
    const bool up = keep >= 0 && keep < static_cast<int>(x.digits.size()) && x.digits[keep] >= radix / 2;
    if (up) {
        int i = static_cast<int>(n.size()) - 1;
        for (; i >= 0 && n[i] == radix - 1; i--) n[i] = 0;
        if (i >= 0) n[i] = n[i] + 1;
        else n.insert(n.begin(), 1);
    }
    while (!n.empty() && n.front() == 0) n.erase(n.begin());
    return n;
}

// Fixed notation of the rounded digits n: "0" below 1, at most `budget` - 2 digits otherwise.
std::string fixed_text(bool negative, const std::vector<int>& n, int accuracy, int budget) {
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(n.size());
    if (count <= accuracy) {
        text += "0";
        if (accuracy > 0) text += "." + std::string(accuracy - count, '0');
        for (int d : n) text += DIGITS[d];
        return text;
    }
    const int integer = count - accuracy;
    const int shown = std::min(count, budget - 2);
    for (int i = 0; i < shown; i++) {
        if (i == integer) text += ".";
        text += DIGITS[n[i]];
    }
    return text;
}

// Where the "e" of a scientific text stands: before the exponent's sign (hexadecimal digits hold
// an "e" too).
std::size_t exponent_mark(const std::string& text) {
    const std::size_t sign = text.find_first_of("+-", 1);
    return sign == std::string::npos || sign == 0 ? std::string::npos : sign - 1;
}

// The mantissa of a scientific text.
std::string mantissa_of(const std::string& text) { return text.substr(0, exponent_mark(text)); }

// The exponent of a scientific text, read in the radix.
int exponent_of(const std::string& text, int radix) {
    const std::size_t at = exponent_mark(text);
    if (at == std::string::npos || text[at] != 'e') return 9999;
    int e = 0;
    for (std::size_t i = at + 2; i < text.size(); i++) e = e * radix + digit_value(text[i]);
    return text[at + 1] == '-' ? -e : e;
}

// Random doubles of every kind: any bit pattern, the range fixed notation shows, and short mantissas
// whose digits end in an exact half somewhere.
double random_double(std::mt19937_64& rng) {
    const double sign = rng() % 2 == 0 ? 1 : -1;
    switch (rng() % 5) {
    case 0: {
        double x = 0;
        do {
            const std::uint64_t bits = rng();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        return x;
    }
    case 1:
        return sign * std::ldexp(static_cast<double>(rng() >> 11) + 1, static_cast<int>(rng() % 180) - 100);
    case 2:  // n / 2^s: a decimal tie at accuracy s - 1
        return sign * std::ldexp(static_cast<double>(rng() % (1u << 24)), -static_cast<int>(rng() % 40));
    case 3: {  // c * 10^p with c ending in 5: a tie in scientific notation
        const std::uint64_t c = (rng() % 200000) * 10 + 5;
        double x = static_cast<double>(c);
        for (int p = static_cast<int>(rng() % 11); p > 0; p--) x = x * 10;
        return sign * x;
    }
    default: {  // c * 5^p * 2^p = c * 10^p exactly, up to 10^22
        std::uint64_t c = (rng() % 100) * 10 + 5;
        const int p = static_cast<int>(rng() % 23);
        for (int i = 0; i < p && c < (std::uint64_t{1} << 50); i++) c = c * 5;
        return sign * std::ldexp(static_cast<double>(c), p);
    }
    }
}

}  // namespace

// Every digit shown is checked against the exact expansion of the double, rounded half up at the
// last shown place: fixed and scientific notation, every base and accuracy.
TEST(NumbersFormat, DigitsAreTheExactValueRoundedHalfUp) {
    engine_start();
    std::mt19937_64 rng(20261224);
    for (int sample = 0; sample < 3000; sample++) {
        const double x = random_double(rng);
        const bool negative = x < 0;
        const double m = std::fabs(x);
        for (int base = BASE_BIN; base <= BASE_HEX; base++) {
            const int radix = RADIX[base];
            const Expansion exact = expand(x, radix);
            const int e = exact.digits.empty() ? 0 : exact.point - 1;
            for (int accuracy = 0; accuracy <= 9; accuracy++) {
                char where[160];
                std::snprintf(where, sizeof where, "x=%.17g (%a) base=%s accuracy=%d", x, x, BASE_NAMES[base],
                              accuracy);
                set_modes(base, SCI, accuracy);
                const std::string scientific = format_value(x);
                ASSERT_EQ(exponent_of(scientific, radix), e) << where << ": " << scientific;
                ASSERT_EQ(mantissa_of(scientific),
                          fixed_text(negative, rounded(exact, radix, accuracy, e), accuracy, 26))
                    << where << ": " << scientific;
                set_modes(base, FIX, accuracy);
                const std::vector<int> n = rounded(exact, radix, accuracy, 0);
                const std::string fixed = fixed_text(negative, n, accuracy, 32);
                char field[TEXT_SIZE];
                format_fixed(field, sizeof field, x, 32);
                ASSERT_EQ(std::string(field), fixed) << where;
                // Fixed notation shows what fits it; the rest is shown as in scientific notation.
                const bool fits = m == 0 || (m <= FIX_UPPER[base] && m >= FIX_LOWER[accuracy][base] &&
                                             static_cast<int>(n.size()) - accuracy <= FIX_MAX_DIGITS);
                ASSERT_EQ(format_value(x), fits ? fixed : scientific) << where;
            }
        }
    }
    set_modes(D, FIX, 2);
}
