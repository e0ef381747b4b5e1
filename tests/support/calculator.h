// Pressing keys on the calculator and reading what it shows, alike for the tests of the engine alone
// and of the whole program; how keys reach the engine and where the items are read is the runner's
// (engine_run for the engine with the recording front end, app for the program on an X server).
#pragma once

#include "engine/calc_state.h"

#include <string>

// Press BUTTONS rows by key character, straight through press_button; then the front end takes
// what the presses left for it (the program: its events). Given no keys, only the latter.
void press_keys(const std::string& keys);
// What a display item shows now.
std::string item(int which);

// Bring the calculator back to its start-up modes between the rows of a table.
void reset_calculator();
// The display text.
inline std::string shown() { return calc.display; }
// All seven items on one line in their order, each without its trailing blanks, such as
// "DEC|12.00|DEG|FIX|||+".
std::string items_line();
// Give user function `d` its key characters.
void set_function(int d, const std::string& keys);
