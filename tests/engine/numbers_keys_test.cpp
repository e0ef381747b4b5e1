// Numbers through the keys together with the operations: CHS in an exponent, results, errors, bsp and shifts.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"

#include <cmath>
#include <string>

namespace {

struct KeyResultRow {
    std::string keys;
    const char* expected;
    double value;
    int error;
    const char* op;  // the operation item afterwards, or nullptr when not checked
};

std::string describe(const std::string& keys) { return "keys: " + spelt(keys); }

const double PI = 3.141592653589793;

const KeyResultRow KEY_ROWS[] = {
    // bsp of the exponent's sign ends exponent entry and takes "EXP " away.
    {"E", "1.0 +", 1, 0, "EXP "},
    {"E" + BSP, "1.0", 1, 0, ""},
    {"5E3" + BSP, "5. +", 5, 0, "EXP "},
    {"5E3" + BSP + BSP, "5.", 5, 0, ""},
    // CHS while an exponent is typed flips its sign and ends the entry.
    {"E3C", "1.00e-03", 0.001, 0, ""},
    {"1E5C", "1.00e-05", 1e-5, 0, ""},
    {"1E5C7", "7", 7, 0, ""},
    {"2.5E2C", "2.50e-02", 0.025, 0, ""},
    {"1.5E1C", "0.15", 0.15, 0, ""},
    {"1E5CC", "-1.00e-05", -1e-5, 0, ""},
    {"5C", "-5.00", -5, 0, ""},
    {"BE11C", "1.00e-11", 0.125, 0, ""},
    {"HaE1C", "0.a0", 0.625, 0, ""},
    {"H1E1C", "0.10", 0.0625, 0, ""},
    // A finished number ends exponent entry: CHS then negates the constant.
    {"1E5#3C", "-3.14", -PI, 0, ""},
    // clr ends exponent entry: CHS negates the next number.
    {"1E2" + CLR + "5C", "-5.00", -5, 0, ""},
    // An exponent that overflows shows Error and locks the keypad until clr.
    {"E400=", "Error", INFINITY, 1, "CLR"},
    {"E400=5+", "Error", INFINITY, 1, "CLR"},
    {"E400C", "0.00", 0, 0, ""},
    {"E400=" + CLR, "0.00", 0, 0, ""},
    {"E400=" + CLR + "7", "7", 7, 0, ""},
    {"E400=" + CLR + "2=", "2.00", 2, 0, ""},
    {"0E9999=", "Error", NAN, 1, "CLR"},
    // The power is taken in extended precision: a finite product stays finite.
    {"0E400=", "0.00", 0, 0, ""},
    {".01E310=", "1.00e+308", 1e308, 0, ""},
    // Results are finished numbers: the next digit starts a new one.
    {"7+3=", "10.00", 10, 0, ""},
    {"7+3=5", "5", 5, 0, ""},
    {"7+3=.", ".", 0, 0, ""},
    {"2+3x", "5.00", 5, 0, "X   "},
    // An error message is a finished display: after M a digit starts a new number.
    {"5/0=", "div: OVERFLOW error", 0, 34, "CLR"},
    {"5/0=MM7", "7", 7, 0, ""},
    {"5/0=MM.5", ".5", 0.5, 0, ""},
    {"5/0=MME2", "1.0 +2", 100, 0, "EXP "},
    // EXP on a shown result starts a new number with the mantissa 1.
    {"4S", "2.00", 2, 0, ""},
    {"4SE3", "1.0 +3", 1000, 0, "EXP "},
    // bsp on a shown result shortens the text it shows; the value is what remains shown.
    {"7+3=" + BSP, "10.0", 10, 0, ""},
    {"7+3=" + BSP + BSP + BSP, "10", 10, 0, ""},
    {"7+3=" + BSP + "4", "4", 4, 0, ""},
    {"1234.5" + SCI, "1.23e+03", 1234.5, 0, ""},
    {"1234.5" + SCI + BSP, "1.23e+0", 1.23, 0, ""},
    {"1234.5" + SCI + BSP + BSP + BSP, "1.23e", 1.23, 0, ""},
    {"1234.5" + SCI + BSP + BSP + BSP + BSP, "1.23", 1.23, 0, ""},
    {"Hff" + SCI + BSP + BSP + BSP, "f.f0e", 15 + 0xf0e / 4096.0, 0, ""},
    {".01=" + BSP, "1.00e-0", 1, 0, ""},
    {".01=" + BSP + BSP, "1.00e-", 1, 0, ""},
    // Shifts read the number as shown, in scientific notation too.
    {"1234" + SCI + "<1", "2.46e+03", 2460, 0, ""},
    {"1234" + SCI + ">1", "6.15e+02", 615, 0, ""},
    {"Hff" + SCI + "<4", "f.f0e+02", 4080, 0, ""},
    {"B101" + SCI + "<1", "1.01e+11", 10, 0, ""},
    {"1E40=>1", "0.00", 0, 0, ""},
};

}  // namespace

TEST(NumbersKeys, KeySequencesWithOperations) {
    engine_start();
    for (const KeyResultRow& row : KEY_ROWS) {
        reset_calculator();
        press_keys(row.keys);
        EXPECT_STREQ(calc.display, row.expected) << describe(row.keys);
        if (std::isnan(row.value))
            EXPECT_TRUE(std::isnan(calc.value)) << describe(row.keys) << " value " << calc.value;
        else
            EXPECT_EQ(calc.value, row.value) << describe(row.keys);
        EXPECT_EQ(calc.error, row.error) << describe(row.keys);
        EXPECT_STREQ(recording.items[ITEM_DISPLAY], row.expected) << describe(row.keys);
        if (row.op != nullptr) {
            EXPECT_STREQ(recording.items[ITEM_OP], row.op) << describe(row.keys);
        }
    }
}

// The register window repaints while a number is typed; the number goes on.
TEST(NumbersKeys, RegisterWindowDoesNotCutIntoTyping) {
    engine_start();
    press_keys("12");
    press_keys("M");
    EXPECT_EQ(calc.registers_shown, 1);
    press_keys("3.");
    EXPECT_STREQ(calc.display, "123.");
    press_keys("A3");  // ACC repaints the register window and shows the value at the new accuracy
    EXPECT_STREQ(calc.display, "123.000");
    press_keys("1E2");
    press_keys("M");
    press_keys("M");
    press_keys("4C");
    EXPECT_STREQ(calc.display, "10.000e-25");  // accuracy 3 from ACC above
    EXPECT_DOUBLE_EQ(calc.value, 1e-24);
}
