// Key-sequence tables for the operation tests: each row is pressed step by step from a cleared
// calculator, and the display is compared after every step.
#pragma once

#include <gtest/gtest.h>

#include "calculator.h"
#include "key_names.h"

#include <string>
#include <vector>

struct Step {
    std::string keys;   // pressed in this step
    std::string shown;  // the display afterwards
};

struct KeyRow {
    std::vector<Step> steps;
};

// Press every row's steps from a cleared calculator; the display must match after each step.
inline void expect_rows(const std::vector<KeyRow>& rows) {
    for (const KeyRow& row : rows) {
        reset_calculator();
        std::string typed;
        for (const Step& step : row.steps) {
            press_keys(step.keys);
            typed += step.keys;
            EXPECT_EQ(shown(), step.shown) << "keys: " << spelt(typed) << ", items: " << items_line();
        }
    }
}

struct ErrorRow {
    std::string keys;     // ends in an error
    std::string message;  // the display then
};

// Each row must show its message, lock the keypad (digits and operators do nothing), and leave
// the calculator fully usable after clr.
inline void expect_error_rows(const std::vector<ErrorRow>& rows) {
    for (const ErrorRow& row : rows) {
        reset_calculator();
        press_keys(row.keys);
        const std::string name = "keys: " + spelt(row.keys);
        EXPECT_EQ(shown(), row.message) << name;
        EXPECT_NE(calc.error, 0) << name;
        EXPECT_EQ(item(ITEM_DISPLAY), row.message) << name;
        EXPECT_EQ(item(ITEM_OP), "CLR") << name;
        press_keys("5+=");
        EXPECT_EQ(shown(), row.message) << name << " then 5+= (locked)";
        EXPECT_NE(calc.error, 0) << name;
        press_keys(K_CLR);
        EXPECT_EQ(calc.error, 0) << name << " then clr";
        EXPECT_EQ(shown(), "0.00") << name << " then clr";
        EXPECT_EQ(item(ITEM_OP), "") << name << " then clr";
        press_keys("2+3=");
        EXPECT_EQ(shown(), "5.00") << name << " then clr 2+3=";
    }
}
