// Every shown value is written by format_value: values against texts in every base, notation and accuracy.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"
#include "engine/number_format.h"
#include "frontend/panel_drawing.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// One call of format_value with the modes it runs under. base and notation also index BASE_NAMES
// and NOTATION_NAMES, so a row may hold only the engine's own constants.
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

// Writes the modes straight into the global calculator without pressing keys, so the panel items
// are not redrawn. Clearing error as well keeps a failure in one row from affecting the next.
void set_modes(int base, int notation, int accuracy) {
    calc.base = base;
    calc.notation = notation;
    calc.accuracy = accuracy;
    calc.error = 0;
}

constexpr int B = BASE_BIN, O = BASE_OCT, D = BASE_DEC, H = BASE_HEX;
constexpr int FIX = NOTATION_FIX, SCI = NOTATION_SCI;

// The texts follow from limits and rounding. With accuracy 2, decimal fixed notation starts at
// 0.1, so 0.09 becomes 9.00e-02. The exponent is written in the row's own base with at least two
// digits: 2^400 is 16^100, and 100 is 64 in hexadecimal, hence 1.00e+64. A mantissa that rounds up
// to the base is not shifted again: 0.49 is 1.96 times 2^-2, 1.96 rounds to 2 at two binary
// places, and the text is 10.00e-10. Zero loses its sign.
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
    app_start();
    for (const FormatRow& row : FORMAT_ROWS) {
        set_modes(row.base, row.notation, row.accuracy);
        // The three entry flags start at the opposite of what is expected below, so the checks
        // pass only if format_value really sets them.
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

TEST(NumbersFormat, NonFiniteValuesShowErrorAndLock) {
    app_start();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double x : values) {
        reset_calculator();
        // A number left half typed gives format_value an entry to end: the point and exponent
        // flags are checked to be off afterwards.
        press_keys("12.E");
        EXPECT_STREQ(format_value(x), "Error") << "x=" << x;
        // Nothing has called show_value here, so the text can only have reached the display
        // through format_value itself.
        EXPECT_STREQ(calc.display, "Error") << "x=" << x;
        EXPECT_EQ(calc.exponent_entry, 0) << "x=" << x;
        EXPECT_NE(calc.error, 0) << "x=" << x;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "CLR") << "x=" << x;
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
    app_start();
    show_value(255);
    EXPECT_STREQ(calc.display, "255.00");
    // Setting the base alone leaves the display at 255.00; the value is converted only when
    // show_value runs under the new mode.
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
    app_start();
    for (int base = BASE_BIN; base <= BASE_HEX; base++) {
        for (int accuracy = 0; accuracy <= 9; accuracy++) {
            set_modes(base, FIX, accuracy);
            const std::string where = std::string(BASE_NAMES[base]) + " accuracy " + std::to_string(accuracy);
            const double lower = FIX_LOWER[accuracy][base];
            // Accuracies 0 and 1 both start at 1; from 2 on the limit is the radix to the power
            // -(accuracy - 1). For octal with accuracy 3 that is 8^-2 = 0.015625, shown as 0.010,
            // which leaves two significant digits.
            const double exact = accuracy < 2 ? 1 : std::pow(RADIX[base], -(accuracy - 1));
            // The tolerance is relative, one part in 10^9, because the limits run from 1 down to
            // 16^-8, about 2.3e-10, where an absolute tolerance of 1e-9 would accept even zero.
            EXPECT_NEAR(lower, exact, exact * 1e-9) << where;
            // The neighbouring double towards zero, so that no value between the two sides of the
            // limit goes untested.
            const double below = std::nextafter(lower, 0.0);
            // e is also a hexadecimal digit, so searching for it works only with chosen values:
            // lower prints as a single 1 among zeros, and wide below as ten f followed by twenty
            // zeros.
            EXPECT_EQ(std::strchr(format_value(lower), 'e'), nullptr) << where << ": " << format_value(lower);
            EXPECT_EQ(std::strchr(format_value(-lower), 'e'), nullptr) << where << ": " << format_value(-lower);
            EXPECT_NE(std::strchr(format_value(below), 'e'), nullptr) << where << ": " << format_value(below);
            EXPECT_NE(std::strchr(format_value(-below), 'e'), nullptr) << where << ": " << format_value(-below);
            // 30 integer digits are the most fixed notation writes; the point and fraction give way.
            const double wide = std::pow(RADIX[base], 30) - std::pow(RADIX[base], 20);
            // Subtracting radix^20 rather than 1 keeps wide below radix^30: a double holds 53
            // significant bits, so 16^30 - 1 would round back to 16^30, which has 31 digits and
            // goes scientific.
            const std::string text = format_value(wide);
            EXPECT_EQ(text.size(), 30u) << where << ": " << text;
            EXPECT_EQ(text.find_first_of(".e"), std::string::npos) << where << ": " << text;
            EXPECT_NE(std::strchr(format_value(std::pow(RADIX[base], 30)), 'e'), nullptr) << where;
            EXPECT_NE(std::strchr(format_value(FIX_UPPER[base]), 'e'), nullptr) << where;
            EXPECT_NE(std::strchr(format_value(std::nextafter(FIX_UPPER[base], INFINITY)), 'e'), nullptr) << where;
            // Zero lies below every lower limit and is still written in fixed notation, with as
            // many zeros after the point as the accuracy and no point at accuracy 0.
            EXPECT_STREQ(format_value(0), accuracy == 0 ? "0" : (std::string("0.") + std::string(accuracy, '0')).c_str())
                << where;
        }
    }
    set_modes(D, FIX, 2);
}

// The renderers write only into the field they are given, whatever the value.
TEST(NumbersFormat, RenderersStayInsideTheirField) {
    app_start();
    // Binary with nine places gives long texts: -1073741823.75 needs a sign, 30 integer digits, a
    // point and nine places, 41 characters in full, more than the largest size tried.
    set_modes(BASE_BIN, NOTATION_FIX, 9);
    const double values[] = {-1073741823.75, 0x1p-1074, -1.7976931348623157e308, 0,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double x : values) {
        // Size 1 leaves room for the terminator alone, so both renderers must then return length
        // 0.
        for (int size = 1; size <= 40; size++) {
            char field[48];
            // No rendered text contains #, so any other character from index size on shows a write
            // past the field.
            std::memset(field, '#', sizeof field);
            const int fixed = format_fixed(field, size, x, 32);
            EXPECT_LT(fixed, size) << "x=" << x << " size " << size;
            EXPECT_EQ(field[fixed], '\0') << "x=" << x << " size " << size;
            for (int i = size; i < 48; i++) ASSERT_EQ(field[i], '#') << "x=" << x << " size " << size;
            // Filled afresh, so that the bytes checked next can only have been changed by
            // format_scientific.
            std::memset(field, '#', sizeof field);
            const int scientific = format_scientific(field, size, x);
            EXPECT_LT(scientific, size) << "x=" << x << " size " << size;
            EXPECT_EQ(field[scientific], '\0') << "x=" << x << " size " << size;
            for (int i = size; i < 48; i++) ASSERT_EQ(field[i], '#') << "x=" << x << " size " << size;
        }
    }
    char field[64];
    // The magnitude is just under 2 times 2^1023. At nine binary places its mantissa becomes
    // 10.000000000, while the exponent stays 1023, ten ones in binary.
    format_scientific(field, sizeof field, -1.7976931348623157e308);
    EXPECT_STREQ(field, "-10.000000000e+1111111111");  // the mantissa rounds up to the base
    format_fixed(field, sizeof field, std::numeric_limits<double>::infinity(), 32);
    EXPECT_STREQ(field, "Error");
    EXPECT_EQ(calc.error, 0);  // only format_value puts the calculator in the error state
    set_modes(D, FIX, 2);
}
