// STO with its store-arithmetic prefixes, RCL, EXCH and CON, pressed through the engine's single entry.
#include <gtest/gtest.h>

#include "support/engine_run.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"

#include <cmath>
#include <string>

namespace {

struct Row {
    const char* keys;       // pressed after the value and register are set
    double value_before;
    double register_before;  // held by the register the row looks at
    int register_index;
    double register_after;
    double value_after;
};

void run_rows(const Row* rows, int count) {
    for (int i = 0; i < count; i++) {
        const Row& row = rows[i];
        reset_calculator();
        calc.value = row.value_before;
        calc.registers[row.register_index] = row.register_before;
        press_keys(row.keys);
        EXPECT_DOUBLE_EQ(calc.registers[row.register_index], row.register_after) << "keys: " << row.keys;
        EXPECT_DOUBLE_EQ(calc.value, row.value_after) << "keys: " << row.keys;
        EXPECT_EQ(calc.pending_key, 0) << "keys: " << row.keys;
        for (int r = 0; r < REGISTER_COUNT; r++) {
            if (r == row.register_index) continue;
            EXPECT_EQ(calc.registers[r], 0.0) << "keys: " << row.keys << " register " << r;
        }
    }
}

}  // namespace

TEST(RegistersStore, StoreAndStoreArithmetic) {
    engine_start();
    const Row rows[] = {
        {"s3", 5, 0, 3, 5, 5},
        {"s3", 4, 10, 3, 4, 4},
        {"s0", -2.5, 1, 0, -2.5, -2.5},
        {"s9", 1e300, 0, 9, 1e300, 1e300},
        {"s+3", 4, 10, 3, 14, 4},
        {"s-3", 4, 10, 3, 6, 4},
        {"sx3", 4, 10, 3, 40, 4},
        {"sX3", 4, 10, 3, 40, 4},
        {"s*3", 4, 10, 3, 40, 4},
        {"s/3", 4, 10, 3, 2.5, 4},
        // "=" and every other key that is neither digit nor prefix is consumed while a prefix waits
        {"s+=3", 4, 10, 3, 14, 4},
        {"s+q=M3", 4, 10, 3, 14, 4},
        {"s+\x7f" "3", 4, 10, 3, 14, 4},
        // the later prefix wins
        {"s+-3", 4, 10, 3, 6, 4},
        {"s-+x/3", 4, 10, 3, 2.5, 4},
        // hexadecimal digits are no register numbers, and without a prefix a non-digit ends STO
        {"sa", 4, 10, 3, 10, 4},
        {"s=", 4, 10, 3, 10, 4},
        {"s+a3", 4, 10, 3, 14, 4},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(RegistersStore, PrefixKeepsStoreWaitingThenDigitEndsIt) {
    engine_start();
    reset_calculator();
    calc.value = 4;
    calc.registers[3] = 10;
    press_keys("s");
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(calc.key_mode, '=');
    press_keys("+");
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(calc.key_mode, '+');
    press_keys("X");
    EXPECT_EQ(calc.key_mode, 'x');
    press_keys("3");
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_EQ(calc.key_mode, 0);
    EXPECT_DOUBLE_EQ(calc.registers[3], 40);
}

TEST(RegistersStore, DivisionByZeroStoresInfinity) {
    engine_start();
    reset_calculator();
    calc.value = 0;
    calc.registers[3] = 10;
    press_keys("s/3");
    EXPECT_TRUE(std::isinf(calc.registers[3]));
    calc.registers[4] = 0;
    press_keys("s/4");
    EXPECT_TRUE(std::isnan(calc.registers[4]));
}

TEST(RegistersRecall, RecallExchangeConstant) {
    engine_start();
    const Row rows[] = {
        {"r3", 0, 5, 3, 5, 5},
        {"r0", 9, -1.5, 0, -1.5, -1.5},
        // RCL takes no prefix: the "+" ends it and nothing is recalled
        {"r+", 9, 5, 3, 5, 9},
        {"ra", 9, 5, 3, 5, 9},
        {"rs", 9, 5, 3, 5, 9},
        // EXCH swaps value and register
        {"\x05" "2", 7, 1, 2, 7, 1},
        {"\x05" "9", 0, 3.5, 9, 0, 3.5},
        {"\x05" "b", 7, 1, 2, 1, 7},
        {"\x05" "+", 7, 1, 2, 1, 7},
        // CON reads constants, never registers
        {"#3", 8, 0, 3, 0, 3.141592653589793},
        {"#0", 8, 0, 0, 0, 0.621},
        {"#6", 8, 0, 6, 0, 1048576},
        {"#a", 8, 0, 3, 0, 8},
        {"#=", 8, 0, 3, 0, 8},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(RegistersRecall, ConstantsComeFromTheTable) {
    engine_start();
    for (int d = 0; d < REGISTER_COUNT; d++) {
        reset_calculator();
        calc.constants[d] = 100 + d;
        press_keys(std::string("#") + static_cast<char>('0' + d));
        EXPECT_DOUBLE_EQ(calc.value, 100 + d) << "constant " << d;
        EXPECT_EQ(calc.pending_key, 0) << "constant " << d;
    }
}
