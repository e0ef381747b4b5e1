// Modes and shifts (to be written).
#include "modes.h"

void set_base() {}
void toggle_mode() {}
void toggle_notation() {}
void set_accuracy() {}
void shift_value() {}
