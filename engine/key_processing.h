// Key processing: the engine's single entry for a pressed row, the error lock and the two-key operations; no drawing.
#pragma once

// The keys accepted while the calculator is in the error state.
extern const char ERROR_KEYS[7];

// The key character that a row's key is processed as: X and * are x, Return is =, Q is q.
int normalise_key(int key);
// Process one press of BUTTONS row `row` (0..76; others are ignored).
void press_button(int row);
// Action of the nine keys that take a second key; completes the pending one on the second.
void two_key_action();
