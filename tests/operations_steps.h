// Key-sequence tables for the operation tests: each row is pressed step by step from a cleared
// calculator, and the display is compared after every step.
#pragma once

#include <gtest/gtest.h>

#include "support/app.h"

#include "engine/calc_state.h"
#include "frontend/panel_drawing.h"

#include <string>
#include <vector>

// Key characters of the keys without a printable one, for building key strings by concatenation.
#define K_SIN "\x13"
#define K_COS "\x03"
#define K_TAN "\x14"
#define K_DEG "\x04"
#define K_GRAD "\x07"
#define K_RAD "\x12"
#define K_SCI "\x0e"
#define K_CLR "\x7f"

struct Step {
    std::string keys;   // pressed in this step
    std::string shown;  // the display afterwards
};

struct KeyRow {
    std::vector<Step> steps;
};

// The typed keys, control characters spelt out, for naming a failing row.
inline std::string spelt(const std::string& keys) {
    std::string out;
    for (unsigned char c : keys) {
        switch (c) {
            case 0x13: out += " SIN "; break;
            case 0x03: out += " COS "; break;
            case 0x14: out += " TAN "; break;
            case 0x04: out += " DEG "; break;
            case 0x07: out += " GRAD "; break;
            case 0x12: out += " RAD "; break;
            case 0x0e: out += " SCI/FIX "; break;
            case 0x7f: out += " clr "; break;
            default: out += static_cast<char>(c);
        }
    }
    return out;
}

inline std::string shown() { return calc.display; }
// What a display item of the panel shows now.
inline std::string item(int which) { return ITEM_SLOTS[which].text; }

// Press every row's steps from a cleared calculator; the display must match after each step.
inline void expect_rows(const std::vector<KeyRow>& rows) {
    for (const KeyRow& row : rows) {
        reset_calculator();
        std::string typed;
        for (const Step& step : row.steps) {
            press_keys(step.keys);
            typed += step.keys;
            EXPECT_EQ(shown(), step.shown) << "keys: " << spelt(typed);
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
