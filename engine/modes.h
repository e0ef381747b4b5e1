// Modes and bit shifts: base, notation, HYP and INV, accuracy, and the < and > shifts.
#pragma once

void set_base();
void toggle_mode();
void toggle_notation();
void set_accuracy();
void shift_value();
