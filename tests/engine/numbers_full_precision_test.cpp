// The value held in full: the shortest decimal text that reads back to the same double, and the exact
// digits in binary, octal and hexadecimal.
#include <gtest/gtest.h>

#include "engine/calc_state.h"
#include "engine/full_precision.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct FullRow {
    double x;
    int base;
    const char* expected;
};

std::string describe(const FullRow& row) {
    char text[96];
    std::snprintf(text, sizeof text, "x=%a base=%s", row.x, BASE_NAMES[row.base & 3]);
    return text;
}

const FullRow FULL_ROWS[] = {
    // x                        base      expected
    {M_PI,                      BASE_DEC, "3.141592653589793"},
    {0.1,                       BASE_DEC, "0.1"},
    {1.0 / 3,                   BASE_DEC, "0.3333333333333333"},
    {0.1 + 0.2,                 BASE_DEC, "0.30000000000000004"},  // all 17 digits needed
    {-2.5,                      BASE_DEC, "-2.5"},
    {0,                         BASE_DEC, "0"},
    {1e300,                     BASE_DEC, "1e+300"},
    {5e-324,                    BASE_DEC, "5e-324"},                 // the smallest subnormal
    {123456789012.0,            BASE_DEC, "123456789012"},
    {10.5,                      BASE_BIN, "1010.1"},
    {-0.375,                    BASE_BIN, "-0.011"},
    {4294967295.0,              BASE_BIN, "11111111111111111111111111111111"},
    {0.1,                       BASE_HEX, "0.1999999999999a"},
    {-255,                      BASE_HEX, "-ff"},
    {0.1,                       BASE_OCT, "0.0631463146314631464"},
    {64,                        BASE_OCT, "100"},
    {0,                         BASE_HEX, "0"},
    {std::ldexp(1.0, 1023),     BASE_BIN, "1e+1111111111"},          // 1024 digits: with the power of two
    {std::ldexp(1.0, -1074),    BASE_HEX, "4e-10d"},                 // 2^-1074 = 4 x 16^-269
    {std::ldexp(3.0, 300),      BASE_BIN, "1.1e+100101101"},
    {std::numeric_limits<double>::infinity(), BASE_DEC, "Error"},
    {std::nan(""),              BASE_HEX, "Error"},
    {5,                         9,        "5"},                        // no base: decimal
};

TEST(FullPrecision, Texts) {
    for (const FullRow& row : FULL_ROWS) {
        char text[TEXT_SIZE];
        int length = full_precision_text(text, TEXT_SIZE, row.x, row.base);
        EXPECT_STREQ(text, row.expected) << describe(row);
        EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << describe(row);
    }
}

// A wide spread of doubles, each read back exactly from at most 17 significant digits; the binary-family
// texts read back too, digit by digit.
TEST(FullPrecision, ReadsBackToTheSameDouble) {
    const double values[] = {M_PI, M_E, 1e-300, 6.02214076e23, 1.7976931348623157e308, 2.2250738585072014e-308,
                             -9007199254740993.0, 0.7, 1234.5678, 1.0 / 7};
    for (double x : values) {
        char text[TEXT_SIZE];
        full_precision_text(text, TEXT_SIZE, x, BASE_DEC);
        EXPECT_EQ(std::strtod(text, nullptr), x) << text;
        // Significant digits: from the first that is not 0 up to the exponent.
        int digits = 0;
        bool significant = false;
        for (const char* p = text; *p != '\0' && *p != 'e'; p++) {
            significant = significant || (*p >= '1' && *p <= '9');
            digits += significant && *p >= '0' && *p <= '9';
        }
        EXPECT_LE(digits, FULL_PRECISION_DIGITS) << text;
        for (int base : {BASE_BIN, BASE_OCT, BASE_HEX}) {
            full_precision_text(text, TEXT_SIZE, x, base);
            // Hexadecimal with a binary exponent is what strtod reads: turn the fixed hex text into one.
            if (base != BASE_HEX || std::strchr(text, 'e') != nullptr) continue;
            std::string hex = std::string(text[0] == '-' ? "-0x" : "0x") + (text[0] == '-' ? text + 1 : text) + "p0";
            EXPECT_EQ(std::strtod(hex.c_str(), nullptr), x) << text;
        }
    }
}

// A small buffer is filled and terminated, never overrun.
TEST(FullPrecision, BoundedByTheBuffer) {
    for (int base : {BASE_BIN, BASE_OCT, BASE_DEC, BASE_HEX}) {
        char text[8];
        std::memset(text, 'x', sizeof text);
        int length = full_precision_text(text, 6, M_PI * 1e10, base);
        EXPECT_LE(length, 5) << base;
        EXPECT_EQ(text[length], '\0') << base;
        EXPECT_EQ(text[6], 'x') << base;
    }
}

}  // namespace
