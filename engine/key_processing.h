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
// Runs the two-key operation of `first_key` with `second_key` at once, as a whole operation of its own
// (a pending operation and a store-arithmetic prefix are given up for it); refused in the error
// state, and for a first key that takes no second key.
void choose_second_key(int first_key, int second_key);
// No two-key operation waits for its second key.
void drop_pending_key();
