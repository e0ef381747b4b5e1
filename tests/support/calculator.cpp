/*
 * Puts the engine's global state back to its defaults, partly by assignment and partly by key
 * presses, and joins the shown items into one line for comparison.
 */
#include "calculator.h"

#include "engine/frontend_api.h"
#include "engine/number_entry.h"

void reset_calculator() {
    calc.pending_key = 0;
    calc.key_mode = 0;
    // Cleared before the presses below, because the error lock refuses keys.
    calc.error = 0;
    calc.hyp = calc.inv = 0;
    calc.accuracy = 2;
    calc.exponent_entry = 0;
    calc.number_typed = 0;
    if (calc.notation != NOTATION_FIX) press_keys(std::string(1, CTRL_N));
    if (calc.base != BASE_DEC) press_keys("D");
    if (calc.angle != ANGLE_DEG) press_keys(std::string(1, CTRL_D));
    for (double& r : calc.registers) r = 0;
    press_keys(std::string(1, static_cast<char>(KEY_DEL)));
    show_item(ITEM_OP, "");
    press_keys("");
}

void set_function(int d, const std::string& keys) { copy_text(calc.function_keys[d], keys.c_str()); }

std::string items_line() {
    std::string line;
    for (int i = 0; i < ITEM_COUNT; i++) {
        std::string text = item(i);
        // For an all-blank item find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        line += (i ? "|" : "") + text;
    }
    return line;
}
