// Modes and shifts: the base keys, the notation key that relabels itself, HYP and INV, ACC with a
// digit, and the < and > shifts of the shown number's 32-bit word.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

#include <cstring>

TEST(Modes, BaseKeysShowTheValueAgain) {
    engine_start();
    expect_rows({
        {{{"255H", "ff.00"}, {"D", "255.00"}}},
        {{{"5B", "101.00"}, {"O", "5.00"}, {"D", "5.00"}}},
        {{{"64O", "100.00"}, {"H", "40.00"}}},
        {{{"Hff", "ff"}, {"D", "255.00"}}},
        {{{"2+3=H", "5.00"}, {"=", "8.00"}}},  // the base key leaves the calculation alone
    });
    reset_calculator();
    press_keys("H");
    EXPECT_EQ(calc.base, BASE_HEX);
    press_keys("B");
    EXPECT_EQ(calc.base, BASE_BIN);
}

TEST(Modes, NotationKeyRelabelsItself) {
    engine_start();
    reset_calculator();
    EXPECT_STREQ(BUTTONS[NOTATION_ROW].label, "SCI ");
    press_keys("1234.5" K_SCI);
    EXPECT_EQ(calc.notation, NOTATION_SCI);
    EXPECT_STREQ(BUTTONS[NOTATION_ROW].label, "FIX ");
    EXPECT_EQ(shown(), "1.23e+03");
    press_keys(K_SCI);
    EXPECT_EQ(calc.notation, NOTATION_FIX);
    EXPECT_STREQ(BUTTONS[NOTATION_ROW].label, "SCI ");
    EXPECT_EQ(shown(), "1234.50");
}

TEST(Modes, HypAndInvToggle) {
    engine_start();
    reset_calculator();
    press_keys("h");
    EXPECT_EQ(calc.hyp, 1);
    press_keys("h");
    EXPECT_EQ(calc.hyp, 0);
    press_keys("i");
    EXPECT_EQ(calc.inv, 1);
    press_keys(".5" K_SIN);  // the trigonometric keys leave the flags alone
    EXPECT_EQ(calc.inv, 1);
    press_keys("i");
    EXPECT_EQ(calc.inv, 0);
    press_keys("ih" K_CLR);  // clr clears both
    EXPECT_EQ(calc.hyp, 0);
    EXPECT_EQ(calc.inv, 0);
}

TEST(Modes, AccuracyTakesOneDigit) {
    engine_start();
    expect_rows({
        {{{"3A5", "3.00000"}}},
        {{{"3A0", "3"}}},
        {{{"2.5A9", "2.500000000"}}},
        {{{"3Ax", "3.00"}, {"4", "4"}}},  // a non-digit ends ACC and changes nothing
        {{{"3A+", "3.00"}}},
    });
    reset_calculator();
    press_keys("A7");
    EXPECT_EQ(calc.accuracy, 7);
    EXPECT_EQ(calc.pending_key, 0);
    press_keys("AH");
    EXPECT_EQ(calc.accuracy, 7);
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_EQ(calc.base, BASE_DEC);
}

TEST(Modes, ShiftsMoveTheShownWord) {
    engine_start();
    expect_rows({
        {{{"1<4", "16.00"}}},
        {{{"16>4", "1.00"}}},
        {{{"2147483648<1", "0.00"}}},
        {{{"3.7<0", "3.00"}}},
        {{{"2.999=", "3.00"}, {"<0", "3.00"}}},  // the shown number, not the value behind it
        {{{"1C>4", "268435455.00"}}},
        {{{"1C<9", "4294966784.00"}}},
        {{{"4294967295>9", "8388607.00"}, {">9", "16383.00"}, {">9", "31.00"}, {">4", "1.00"}}},
        {{{"1C>9>9>9>1", "15.00"}}},
        {{{"4294967295>3", "536870911.00"}, {"1", "1"}}},  // the count is one digit
        {{{"16>x", "16.00"}, {"2", "2"}}},              // a non-digit ends the shift
        {{{"2+3=", "5.00"}, {"<1", "10.00"}, {"=", "15.00"}}},
        {{{"ffH", "0.00"}, {"ff<4", "ff0.00"}}},
    });
    // In scientific notation the shift starts from the number the display shows, and the
    // shifted word itself is kept, not its rounded text.
    const struct {
        std::string keys;
        std::string text;
        double value;
    } sci_rows[] = {
        {"1" K_SCI "<4", "1.60e+01", 16},
        {"4294967295" K_SCI ">1", "2.15e+09", 2145000000},  // from 4.29e+09 as shown
        {"1234" K_SCI "<9", "6.30e+05", 629760},             // from 1.23e+03: 1230 << 9
        {"H1234" K_SCI ">4", "1.23e+02", 0x123},
        // Binary words from 2^30 on are written in scientific form in fixed notation too.
        {"B1111111111111111111111111111111<1", "10.00e+11111", 4294967294},
    };
    for (const auto& row : sci_rows) {
        reset_calculator();
        press_keys(row.keys);
        EXPECT_EQ(shown(), row.text) << "keys: " << spelt(row.keys);
        EXPECT_EQ(calc.value, row.value) << "keys: " << spelt(row.keys);
        EXPECT_EQ(calc.last_operand, row.value) << "keys: " << spelt(row.keys);
    }
    reset_calculator();
    press_keys("2+3=<1");
    EXPECT_EQ(calc.value, 10.0);
    EXPECT_EQ(calc.last_operand, 10.0);
    EXPECT_EQ(calc.pending_key, 0);
}

// After MEM has ended the error state, the error message is still in the display; it holds no
// number and reads as 0, so a shift starts from 0, not from the "d" of "div" read as a digit.
TEST(Modes, ShiftAfterAnErrorMessageStartsFromTheValue) {
    engine_start();
    expect_rows({
        {{{"5/0=", "div: OVERFLOW error"}, {"MM", "div: OVERFLOW error"}, {"<0", "0.00"}}},
        {{{"1E38+1E38=", "add: OVERFLOW error"}, {"MM", "add: OVERFLOW error"}, {">1", "0.00"}}},
        {{{"H5/0=", "div: OVERFLOW error"}, {"MM", "div: OVERFLOW error"}, {"<4", "0.00"}}},
        {{{"1CS", "Error"}, {"MM", "Error"}, {"<0", "0.00"}}},
        {{{"5/0=MM3", "3"}, {"<1", "6.00"}}},
    });
    EXPECT_EQ(calc.registers_shown, 0);
}
