// Typing numbers: key sequences against the display text and the value read back from it.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"
#include "engine/number_format.h"

#include <cmath>
#include <string>

namespace {

// One typing case: the keys are pressed in the given base from a cleared calculator, then the
// display must match the text character for character and the stored value must match too.
struct EntryRow {
    int base;
    std::string keys;
    const char* expected;
    double value;
};

constexpr int B = BASE_BIN, O = BASE_OCT, D = BASE_DEC, H = BASE_HEX;

// In the key strings a capital E is the exponent key, while a small e is a hexadecimal digit.
// Exponent digits are read in the row's base and scale by that base: E10 in binary is 2 to the
// power 2, so 4, and in hexadecimal 16 to the power 16. The point counts towards the length limit,
// so 12345678901. is already full at 12 characters and the 5 after it is dropped. An exponent
// takes at most seven digits.
const EntryRow ENTRY_ROWS[] = {
    {D, "1", "1", 1},
    {D, "12", "12", 12},
    {D, "12.", "12.", 12},
    {D, "12.5", "12.5", 12.5},
    {D, ".", ".", 0},
    {D, ".5", ".5", 0.5},
    {D, "1.2.3", "1.23", 1.23},
    {D, "007", "007", 7},
    {D, "f", "0.00", 0},
    {D, "1a2", "12", 12},
    {H, "ff", "ff", 255},
    {H, "1e", "1e", 30},
    {H, "c.8", "c.8", 12.5},
    {O, "178", "17", 15},
    {B, "1012", "101", 5},
    {B, "101.1", "101.1", 5.5},
    // Length limits: 32 characters in binary, 15 in octal, 12 in decimal and hexadecimal.
    {D, "1234567890123", "123456789012", 123456789012},
    {D, "12345678901.5", "12345678901.", 12345678901},
    {D, "1234567890125.", "123456789012", 123456789012},
    {H, "fffffffffffff", "ffffffffffff", 281474976710655},
    {O, "7777777777777777", "777777777777777", 35184372088831},
    {B, std::string(33, '1'), "11111111111111111111111111111111", 4294967295},
    {B, std::string(31, '1') + ".1", "1111111111111111111111111111111.", 2147483647},
    // EXP forms.
    {D, "E", "1.0 +", 1},
    {D, "E3", "1.0 +3", 1000},
    {D, "5E", "5. +", 5},
    {D, "5.2E", "5.2 +", 5.2},
    {D, "5.2E1", "5.2 +1", 52},
    {D, "5.2EE", "5.2 +", 5.2},
    {D, "5.2E1E2", "5.2 +12", 5.2e12},
    {D, "E1234567", "1.0 +1234567", INFINITY},
    {D, "E12345678", "1.0 +1234567", INFINITY},
    {D, "123456789012E", "123456789012. +", 123456789012},
    {D, "123456789012E5", "123456789012. +", 123456789012},
    {D, "E.", "1.0 +", 1},
    {B, "E10", "1.0 +10", 4},
    {H, "E10", "1.0 +10", 18446744073709551616.0},
    {H, "aE", "a. +", 10},
    {H, "E", "1.0 +", 1},
    // bsp.
    {D, "12" + BSP, "1", 1},
    {D, "12." + BSP, "12", 12},
    {D, "12." + BSP + ".5", "12.5", 12.5},
    {D, "1" + BSP + BSP, "", 0},
    {D, "1" + BSP + BSP + "7", "7", 7},
    {D, "E" + BSP, "1.0", 1},
    {D, "E3" + BSP, "1.0 +", 1},
    {D, "E3" + BSP + BSP, "1.0", 1},
    {D, "E3" + BSP + BSP + "5", "1.05", 1.05},
    {D, "5E" + BSP, "5.", 5},
    {D, BSP, "0.0", 0},
    {D, BSP + BSP + BSP, "0", 0},
    {D, BSP + BSP + BSP + BSP, "", 0},
    {D, BSP + BSP + BSP + BSP + BSP, "", 0},
    {D, BSP + "7", "7", 7},
    // clr.
    {D, "12.5" + CLR, "0.00", 0},
    {D, "12.5" + CLR + "3", "3", 3},
    {D, "12.5" + CLR + ".", ".", 0},
    {D, "1E2" + CLR + "E", "1.0 +", 1},
    {D, "1E2" + CLR + "4E", "4. +", 4},
};

// Labels a failing row; the clear and backspace keys are spelled out because their codes would not
// be readable in the message.
std::string describe(const EntryRow& row) {
    std::string text = std::string("base ") + BASE_NAMES[row.base] + ", keys: ";
    // Read as unsigned so that a key code above 127 cannot turn negative and miss the comparisons
    // below.
    for (unsigned char c : row.keys) {
        if (c == KEY_DEL) text += "<clr>";
        else if (c == CTRL_H) text += "<bsp>";
        else text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

// All rows share the one global calculator, so each must start from a reset or the keys of the row
// before would leak into it.
TEST(NumbersEntry, KeySequencesBuildTheDisplay) {
    engine_start();
    for (const EntryRow& row : ENTRY_ROWS) {
        // The reset runs in decimal whatever base the previous row left behind; the row's own base
        // is set only afterwards.
        calc.base = BASE_DEC;
        reset_calculator();
        calc.base = row.base;
        press_keys(row.keys);
        EXPECT_STREQ(calc.display, row.expected) << describe(row);
        if (std::isinf(row.value))
            EXPECT_TRUE(std::isinf(calc.value)) << describe(row) << " value " << calc.value;
        else
            EXPECT_EQ(calc.value, row.value) << describe(row);
        // Reading the text back must give the stored value exactly, so the two cannot drift apart.
        // This holds for overflow as well, since infinity equals infinity.
        EXPECT_EQ(calc.value, parse_display()) << describe(row);
    }
    // The base is global and would otherwise stay at that of the last row.
    calc.base = BASE_DEC;
}

TEST(NumbersEntry, StartUpAndTypingSteps) {
    engine_start();
    EXPECT_STREQ(calc.display, "0.00");
    const char* texts[] = {"1", "12", "12.", "12.5"};
    const double values[] = {1, 12, 12, 12.5};
    for (int i = 0; i < 4; i++) {
        // One key per pass with no reset between, so the entry grows; the third key adds the point
        // to the text but leaves the value at 12.
        press_keys(std::string(1, "12.5"[i]));
        EXPECT_STREQ(calc.display, texts[i]) << "after key " << i;
        EXPECT_EQ(calc.value, values[i]) << "after key " << i;
        EXPECT_EQ(calc.number_typed, 1) << "after key " << i;
        EXPECT_EQ(calc.new_entry, 0) << "after key " << i;
    }
}

TEST(NumbersEntry, ClearShowsZerosAtEveryAccuracy) {
    engine_start();
    // Indexed by accuracy. At accuracy 0 a cleared display keeps its point.
    const char* expected[] = {"0.",       "0.0",       "0.00",       "0.000",       "0.0000",
                              "0.00000", "0.000000", "0.0000000", "0.00000000", "0.000000000"};
    for (int accuracy = 0; accuracy <= 9; accuracy++) {
        reset_calculator();
        calc.accuracy = accuracy;
        // Both modifiers are switched on and seen on screen first, so that the blanks checked
        // after the clear prove they were removed.
        press_keys("hi");
        EXPECT_STREQ(recording.items[ITEM_HYP], "HYP ") << "accuracy " << accuracy;
        EXPECT_STREQ(recording.items[ITEM_INV], "INV ") << "accuracy " << accuracy;
        // Clearing in the middle of an exponent also has to end exponent entry.
        press_keys("12E3" + CLR);
        EXPECT_STREQ(calc.display, expected[accuracy]) << "accuracy " << accuracy;
        EXPECT_EQ(calc.value, 0) << "accuracy " << accuracy;
        EXPECT_EQ(calc.hyp, 0) << "accuracy " << accuracy;
        EXPECT_STREQ(recording.items[ITEM_HYP], "    ") << "accuracy " << accuracy;
        EXPECT_STREQ(recording.items[ITEM_INV], "    ") << "accuracy " << accuracy;
        EXPECT_STREQ(recording.items[ITEM_DISPLAY], expected[accuracy]) << "accuracy " << accuracy;
        EXPECT_EQ(calc.inv, 0) << "accuracy " << accuracy;
        EXPECT_EQ(calc.exponent_entry, 0) << "accuracy " << accuracy;
        EXPECT_EQ(calc.number_typed, 0) << "accuracy " << accuracy;
        EXPECT_EQ(calc.new_entry, 1) << "accuracy " << accuracy;
        EXPECT_EQ(calc.point_typed, 0) << "accuracy " << accuracy;
    }
}

TEST(NumbersEntry, NegativeExponentThroughTheSignFlip) {
    engine_start();
    press_keys("E3");
    EXPECT_EQ(calc.value, 1000);
    // The flip is called directly, not through a key; it rereads 1.0 -3 as 0.001 and closes
    // exponent entry.
    flip_exponent_sign();
    EXPECT_STREQ(calc.display, "1.0 -3");
    EXPECT_EQ(calc.value, 0.001);
    EXPECT_EQ(calc.exponent_entry, 0);
    // At two decimals 0.001 is too small for fixed notation, so it is shown in scientific form.
    show_value(calc.value);
    EXPECT_STREQ(calc.display, "1.00e-03");
    // A shown value counts as finished, so the next digit replaces it instead of being appended.
    press_keys("7");
    EXPECT_STREQ(calc.display, "7");
}
