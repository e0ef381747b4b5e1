// Key presses to the key characters of BUTTONS, by keysym, on any layout; no locale, no input method.
#pragma once

#include <X11/Xlib.h>

// The character a key press gives in the group of its own state: a keysym's ASCII character, the
// keypad's digits, operators and Enter (KP_Decimal and KP_Separator both the point), the spacing
// character of a dead key that has an ASCII one (^ ~ `), BackSpace, Return, Escape and Delete,
// with Control applied as terminals do. -1 when it gives no character. `keysym` gets the keysym.
int group_character(const XKeyEvent* key, KeySym* keysym);

// The character of a key press: group_character, unless the program has no use for it (no BUTTONS
// row has its character, no key binding its keysym); then the same key in the map's first Latin
// group (the first group whose first level holds most of the letters a to z) decides, when the
// program has a use for what it gives there. A map without a Latin group keeps group_character.
int key_character(const XKeyEvent* key, KeySym* keysym);

// After the keyboard map changed: renew Xlib's copy of it and forget the Latin group.
void keyboard_map_changed(XMappingEvent* mapping);
