// User functions: FUN replays a function's key characters as ordinary presses, and calls between
// functions, however the resource file sets them, come to an end.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "engine/registers.h"

#include <string>

namespace {

void clear_functions() {
    for (auto& f : calc.function_keys) f[0] = '\0';
}

// Each replayed "s+1" adds the value (1) to register 1, so register 1 counts the replays.
const std::string COUNT = "s+1";

}  // namespace

TEST(RegistersFunctions, ReplaysKeysAsOrdinaryPresses) {
    engine_start();
    struct Row {
        const char* name;
        std::string function;    // function 4
        std::string keys;        // pressed after value 6 is set
        double register3;
        double value;
        int key_mode;
    };
    const Row rows[] = {
        {"store", "s3", FUN + "4", 6, 6, 0},
        {"store arithmetic", "s+3s+3", FUN + "4", 12, 6, 0},
        {"unknown characters skipped", "Z s\x01" "3w", FUN + "4", 6, 6, 0},
        {"exchange", "\x05" "3", FUN + "4", 6, 0, '='},
        {"constant then store", "#2s3", FUN + "4", 2.718281828459045, 2.718281828459045, 0},
        {"empty function", "", FUN + "4", 0, 6, '='},
        {"non-digit second key", "s3", FUN + "a", 0, 6, '='},
        {"hex digit is no function number", "s3", FUN + "d", 0, 6, '='},
        {"other function empty", "s3", FUN + "5", 0, 6, '='},
        // a two-key operation still waiting when the function ends is closed with it
        {"ends with STO waiting", "s", FUN + "4", 0, 6, '='},
        {"ends with a prefix waiting", "s+", FUN + "4", 0, 6, '+'},
        {"next STO after an open one", "s+", FUN + "4s3", 6, 6, 0},
    };
    for (const Row& row : rows) {
        reset_calculator();
        clear_functions();
        set_function(4, row.function);
        calc.value = 6;
        press_keys(row.keys);
        EXPECT_DOUBLE_EQ(calc.registers[3], row.register3) << row.name;
        EXPECT_DOUBLE_EQ(calc.value, row.value) << row.name;
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        EXPECT_EQ(calc.key_mode, row.key_mode) << row.name;
    }
}

TEST(RegistersFunctions, CallsBetweenFunctionsEnd) {
    engine_start();
    struct Row {
        const char* name;
        std::string functions[REGISTER_COUNT];
        double replays;  // of COUNT, read from register 1
    };
    std::string chain[REGISTER_COUNT], cycle[REGISTER_COUNT];
    for (int d = 0; d < REGISTER_COUNT; d++) {
        chain[d] = COUNT + (d < 9 ? FUN + static_cast<char>('1' + d) : "");
        cycle[d] = COUNT + FUN + static_cast<char>('0' + (d + 1) % 10);
    }
    const Row rows[] = {
        {"calls itself", {COUNT + FUN + "0"}, FUNCTION_NESTING_LIMIT},
        {"calls itself before its own work", {FUN + "0" + COUNT}, FUNCTION_NESTING_LIMIT},
        {"two call each other", {COUNT + FUN + "1", COUNT + FUN + "0"}, FUNCTION_NESTING_LIMIT},
        {"chain through all ten runs in full", {chain[0], chain[1], chain[2], chain[3], chain[4], chain[5],
                                                chain[6], chain[7], chain[8], chain[9]}, 10},
        {"cycle through all ten", {cycle[0], cycle[1], cycle[2], cycle[3], cycle[4], cycle[5], cycle[6],
                                   cycle[7], cycle[8], cycle[9]}, FUNCTION_NESTING_LIMIT},
        {"calls itself twice", {COUNT + FUN + "0" + FUN + "0"}, (1 << FUNCTION_NESTING_LIMIT) - 1},
    };
    for (const Row& row : rows) {
        reset_calculator();
        for (int d = 0; d < REGISTER_COUNT; d++) set_function(d, row.functions[d]);
        calc.value = 1;
        press_keys(FUN + "0");
        EXPECT_DOUBLE_EQ(calc.registers[1], row.replays) << row.name;
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        // the guard leaves nothing behind: a plain function runs afterwards as usual
        clear_functions();
        set_function(2, "s5");
        press_keys(FUN + "2");
        EXPECT_DOUBLE_EQ(calc.registers[5], 1) << row.name;
    }
}

TEST(RegistersFunctions, ManyCallsPerFunctionStillEnd) {
    engine_start();
    reset_calculator();
    std::string calls;
    while (COUNT.size() + calls.size() + 2 < TEXT_SIZE) calls += FUN + "0";
    set_function(0, COUNT + calls);  // 126 calls of itself on every level
    calc.value = 1;
    press_keys(FUN + "0");
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_GE(calc.registers[1], FUNCTION_NESTING_LIMIT);
    EXPECT_LE(calc.registers[1] * COUNT.size(), FUNCTION_REPLAY_LIMIT);
    // the replay budget starts afresh with the next FUN
    clear_functions();
    set_function(2, "s5");
    press_keys(FUN + "2");
    EXPECT_DOUBLE_EQ(calc.registers[5], 1);
}
