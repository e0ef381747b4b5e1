// Registers, constants and user functions as the user sees them: typed keys, the display and the
// operation item.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "frontend/panel_drawing.h"

#include <string>

namespace {

struct Row {
    std::string keys;     // typed as real key presses
    double register3;     // register 3 before the keys
    const char* display;  // shown afterwards
    double register_after;
    const char* op;       // operation item afterwards
};

// Keys go to the window under the pointer: rest it on the display strip.
void start() {
    app_start();
    move_pointer(150, 15);
}

}  // namespace

TEST(RegistersDisplay, TypedSequences) {
    start();
    const Row rows[] = {
        {"5s3", 0, "5.00", 5, ""},
        {"5s3" "\x7f" "r3", 0, "5.00", 5, ""},
        {"4s+3", 10, "4.00", 14, ""},
        {"4s-3", 10, "4.00", 6, ""},
        {"4sx3", 10, "4.00", 40, ""},
        {"4sX3", 10, "4.00", 40, ""},
        {"4s*3", 10, "4.00", 40, ""},
        {"4s/3", 10, "4.00", 2.5, ""},
        {"4s+=3", 10, "4.00", 14, ""},
        {"4s+-3", 10, "4.00", 6, ""},
        {"4s+", 10, "4", 10, "STO "},
        {"4s+=", 10, "4", 10, "STO "},
        // RCL ends at the "+", and the 3 starts a new number
        {"4r+3", 10, "3", 10, ""},
        {"r3", 10, "10.00", 10, ""},
        {"7" + EXCH + "3", 1, "1.00", 7, ""},
        {"#3", 0, "3.14", 0, ""},
        {"#", 0, "0.00", 0, "CON "},
        {"8#a", 0, "8.00", 0, ""},
        // a register holding no number shows as an error once recalled
        {"0s/3r3", 10, "Error", 10.0 / 0.0, "CLR"},
    };
    for (const Row& row : rows) {
        reset_calculator();
        calc.registers[3] = row.register3;
        type_keys(row.keys);
        EXPECT_STREQ(calc.display, row.display) << "keys: " << row.keys;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, row.display) << "keys: " << row.keys;
        EXPECT_EQ(calc.registers[3], row.register_after) << "keys: " << row.keys;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, row.op) << "keys: " << row.keys;
    }
}

TEST(RegistersDisplay, StoShowsItsLabelUntilTheRegisterDigit) {
    start();
    reset_calculator();
    calc.registers[3] = 10;
    type_keys("4s");
    EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "STO ");
    type_keys("+");
    EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "STO ");
    type_keys("3");
    EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "");
    EXPECT_EQ(calc.registers[3], 14);
}

TEST(RegistersDisplay, Functions) {
    start();
    struct FunctionRow {
        const char* name;
        std::string function;  // function 0
        std::string keys;      // typed
        const char* display;
        const char* op;
        bool error;
    };
    const FunctionRow rows[] = {
        {"2+3=", "2+3=", FUN + "0", "5.00", "", false},
        {"unknown characters skipped", "2w+Z3 =", FUN + "0", "5.00", "", false},
        {"continues a calculation", "+3=", "4" + FUN + "0", "7.00", "", false},
        // ten levels run, each adding 1 to the running sum; the eleventh FUN does nothing
        {"calls itself", "1+" + FUN + "0", FUN + "0", "10.00", "", false},
        {"ends in an error", "1/0=", FUN + "0", "div: OVERFLOW error", "CLR", true},
        {"keys after the error are refused", "1/0=5+", FUN + "0", "div: OVERFLOW error", "CLR", true},
        {"error keys still pass", "1/0=" "\x7f" "4", FUN + "0", "4.00", "", false},
    };
    for (const FunctionRow& row : rows) {
        reset_calculator();
        set_function(0, row.function);
        type_keys(row.keys);
        EXPECT_STREQ(calc.display, row.display) << row.name;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, row.display) << row.name;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, row.op) << row.name;
        EXPECT_EQ(calc.error != 0, row.error) << row.name;
        EXPECT_EQ(calc.pending_key, 0) << row.name;
    }
}
