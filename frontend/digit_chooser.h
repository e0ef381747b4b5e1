// The digit chooser: a pop-up menu of the ten digits, opened during a right-button press on one of the
// MENU_KEYS faces and closed by the release; no calculator work of its own.
#pragma once

#include "frontend/layout.h"

// The ten one-character texts "0" to "9"; choice k of the digit chooser stands for entry k-1.
extern const char* const MENU_DIGITS[10];

// While no event of the menu's arrives, the state of the right button is checked this often
// (milliseconds), so that a release the menu never saw still closes it.
constexpr int MENU_POLL_MS = 100;

// Shows the menu for the key at position menu_position (0..7) of MENU_KEYS and waits for the
// right button's release, however long the pointer rests on it: 1..10 when it was released over the
// entry of the digit 0..9, 0 otherwise. The release itself is left for the event loop, behind the
// keys typed before it, which are the panel's. A press whose button is already up when this starts
// (a quick click) opens no menu and returns 0.
int choose_digit(int menu_position);

// The menu's window, or 0 before the first menu; exposed for the tests.
unsigned long digit_menu_window();
// Another client destroyed the menu's window: the next menu makes a new one.
void forget_digit_menu();
