// Reading the display text back into a value: typed entries, exponents and the scientific form shown.
#include <gtest/gtest.h>

#include "support/engine_run.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"

#include <cmath>
#include <string>

namespace {

struct ParseRow {
    int base;
    const char* text;
    int exponent_entry;
    double expected;
};

constexpr int B = BASE_BIN, O = BASE_OCT, D = BASE_DEC, H = BASE_HEX;

const ParseRow PARSE_ROWS[] = {
    // Typed entries.
    {D, "", 0, 0},
    {D, ".", 0, 0},
    {D, "0", 0, 0},
    {D, "-5.0", 0, -5},
    {D, "12.5", 0, 12.5},
    {D, ".5", 0, 0.5},
    {D, "999999999999", 0, 999999999999},
    {B, "101.1", 0, 5.5},
    {B, "11111111111111111111111111111111", 0, 4294967295},
    {B, ".0000000000000000000000000000001", 0, 0x1p-31},
    {O, "777.4", 0, 511.5},
    {H, "ff", 0, 255},
    {H, "1e", 0, 30},
    {H, "e.e", 0, 14.875},
    // Exponents while typed: they apply only during exponent entry.
    {D, "1.0 -2", 1, 0.01},
    {D, "1.0 +2", 1, 100},
    {D, "1.0 +2", 0, 1},
    {D, "12.5 +3", 1, 12500},
    {D, "1.0 +", 1, 1},
    {B, "1.0 -10", 1, 0.25},
    {B, "1.1 +11", 1, 12},
    {O, "1.0 +2", 1, 64},
    {H, "1.0 +e", 1, 72057594037927936.0},
    {H, "e. -1", 1, 0.875},
    {D, "1.0 +400", 1, INFINITY},
    {D, "1.0 -400", 1, 0},
    // The scientific form shown for a result: the exponent always applies.
    {D, "1.23e+03", 0, 1230},
    {D, "1.23e+03", 1, 1230},
    {D, "-1.23e+03", 0, -1230},
    {D, "10.00e-02", 0, 0.1},
    {D, "1e+02", 0, 100},
    {D, "1.00e+300", 0, 1e300},
    {D, "1.00e-300", 0, 1e-300},
    {D, "1.23e+0", 0, 1.23},
    {D, "1.23e+", 0, 1.23},
    {H, "1.00e+0a", 0, 0x1p40},
    {H, "1.00e-0a", 0, 0x1p-40},
    {H, "f.f0e+01", 0, 255},
    {H, "1e.e0e+01", 0, 494},
    {H, "-e.00e-01", 0, -0.875},
    {B, "1.01e+10", 0, 5},
    {B, "1.00e-10", 0, 0.25},
    {B, "1.00e+111", 0, 128},
    {B, "1.00e+1100100", 0, 0x1p100},
    {B, "1.00e-10000110010", 0, 0x1p-1074},
    {O, "1.00e+02", 0, 64},
    {O, "7.771e-03", 0, 7.986328125 / 512},
    // After bsp took the exponent's sign: outside hexadecimal a lone "e" is still the mark.
    {D, "1.23e", 0, 1.23},
    {O, "7.7e", 0, 7.875},
    {B, "1.1e", 0, 1.5},
    {H, "1.2e", 0, 1 + 0x2e / 256.0},
    {H, "f.f0e", 0, 15 + 0xf0e / 4096.0},
};

}  // namespace

TEST(NumbersParse, DisplayTextsToValues) {
    engine_start();
    for (const ParseRow& row : PARSE_ROWS) {
        calc.base = row.base;
        calc.exponent_entry = row.exponent_entry;
        copy_text(calc.display, row.text);
        const double got = parse_display();
        EXPECT_EQ(got, row.expected) << "text \"" << row.text << "\" base " << BASE_NAMES[row.base]
                                     << " exponent_entry " << row.exponent_entry;
        EXPECT_STREQ(calc.display, row.text) << "parse_display leaves the text alone";
    }
    calc.base = BASE_DEC;
    calc.exponent_entry = 0;
}

// Every fixed text format_value writes for a typed decimal reads back as the value typed.
TEST(NumbersParse, TypedDecimalsReadDigitByDigit) {
    engine_start();
    struct Row {
        const char* keys;
        double expected;
    } rows[] = {{"0.1", 0.1}, {"5.2", 5.2}, {"1.23", 1.23}, {"2.675", 2.675},
                {"0.000000001", 1e-9}, {"123.456", 123.456}, {"3.14159265", 3.14159265}};
    for (const Row& row : rows) {
        reset_calculator();
        press_keys(row.keys);
        EXPECT_EQ(calc.value, row.expected) << "keys: " << row.keys;
    }
}
