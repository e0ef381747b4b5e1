/*
 * Drives the engine with no window or event pump, and resets the recording after clear_all so that
 * clearing leaves nothing in it.
 */
#include "engine_run.h"

#include "engine/key_processing.h"
#include "engine/number_entry.h"

void engine_start() {
    call_budget = 0;
    calc.help_count = 1;
    calc.base = BASE_DEC;
    calc.angle = ANGLE_DEG;
    calc.notation = NOTATION_FIX;
    clear_all();
    reset_recording();
}

void press_keys(const std::string& keys) {
    for (unsigned char c : keys) press_button(find_button(c));
}

std::string item(int which) { return recording.items[which]; }
