// Results whose last bit or display state matters: one-digit shift counts, powers through the
// host's pow, a display after an error message (typed into or shortened by bsp), CHS after a finished exponent entry, and typing
// across a repaint of the register window.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

TEST(Readings, PowersAndFinishedDisplays) {
    engine_start();
    // Every row leaves the register window as it found it, hidden.
    expect_rows({
        {{{"1<4", "16.00"}}},
        {{{"4294967295>3", "536870911.00"}, {"1", "1"}}},  // the count is one digit: 1 starts a number
        {{{"4294967295>9", "8388607.00"}, {">9", "16383.00"}, {">9", "31.00"}, {">4", "1.00"}}},
        {{{"1C>9>9>9>1", "15.00"}}},
        {{{"3Y2=I", "9.00"}}},  // 3^2 is exactly 9, so INT keeps it
        {{{"2}F", "0.00"}}},    // 10^2 is exactly 100
        {{{"10Y300=", "1.00e+300"}}},
        {{{"1/8=", "0.13"}}},  // 0.125 exactly: the half rounds up
        {{{"5/0=", "div: OVERFLOW error"}, {"M", "div: OVERFLOW error"}, {"7", "7"}, {"M", "7"}}},
        {{{"1E5", "1. +5"}, {"#3", "3.14"}, {"C", "-3.14"}}},  // CON finishes the exponent entry
        {{{"1E5S", "316.23"}, {"3", "3"}, {"C", "-3.00"}}},  // so does a new number
        // The register window's painting leaves a number being typed alone...
        {{{"12M", "12"}, {"3", "123"}, {"M", "123"}}},
        {{{"1E5M", "1. +5"}, {"MC", "1.00e-05"}}},
        // ...but a register it cannot show still ends in the error state.
        {{{"M0s/5", "Error"}, {"M", "Error"}, {"7", "7"}}},
    });
    reset_calculator();
    press_keys("3Y2=");
    EXPECT_EQ(calc.value, 9.0);
    press_keys(K_CLR "2}");
    EXPECT_EQ(calc.value, 100.0);
    press_keys(K_CLR "3}");
    EXPECT_EQ(calc.value, 1000.0);
    if (calc.registers_shown) press_keys("M");
    // An error text is a finished display: the next digit starts a new number.
    reset_calculator();
    press_keys("1.E20@");  // reported while the exponent is typed
    EXPECT_EQ(shown(), "mult: OVERFLOW error");
    EXPECT_EQ(calc.new_entry, 1);
    EXPECT_EQ(calc.point_typed, 0);
    EXPECT_EQ(calc.exponent_entry, 0);
    press_keys("M7.5");
    EXPECT_EQ(shown(), "7.5");
    EXPECT_EQ(calc.value, 7.5);
    press_keys("M");
    // bsp shortens a message like any shown text, but what is left of it is no number.
    for (const char* keys : {"5/0=M\b", "5/0=MH\b\b", "1CSM\b"}) {
        reset_calculator();
        press_keys(keys);
        EXPECT_EQ(calc.value, 0.0) << "keys: " << spelt(keys);
        press_keys("M3");
        EXPECT_EQ(shown(), "3") << "keys: " << spelt(keys);
        EXPECT_EQ(calc.value, 3.0) << "keys: " << spelt(keys);
        press_keys("M");
    }
}
