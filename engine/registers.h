// Memory registers, constants and user functions: the second-key operations of STO, RCL, EXCH, CON and FUN; no drawing of their own.
#pragma once

// User functions may call user functions; a FUN reached more than this many levels deep does nothing.
// Ten levels let a chain through all ten functions run; only a function that calls itself,
// directly or through others, goes deeper.
constexpr int FUNCTION_NESTING_LIMIT = 10;
// At most this many key characters are replayed for one outermost FUN, whatever the functions hold,
// so that functions that call each other several times apiece still come to an end promptly.
constexpr int FUNCTION_REPLAY_LIMIT = 10000;

// STO and RCL: the second key is a register digit, or after STO a store-arithmetic prefix.
void store_recall();
// EXCH: swap the value with the register of the digit in current_key.
void exchange_register();
// CON: the value becomes the constant of the digit in current_key.
void recall_constant();
// FUN: replay the key characters of the user function of the digit in current_key.
void run_function();
// A second key of STO that makes it add, subtract, multiply or divide into its register.
bool is_store_prefix(int key);
