// Key presses to the key characters of BUTTONS, by keysym, on any layout; no locale, no input method.
#pragma once

#include "frontend/key_bindings.h"

#include <X11/Xlib.h>

// What a key press stands for, found once: its character and keysym, the key binding that matches
// it (or nullptr), and the BUTTONS row it presses (the binding's key when it names one, else the
// character's; -1 for none). The character is a keysym's ASCII character, the keypad's digits,
// operators and Enter (KP_Decimal and KP_Separator both the point), the spacing character of a dead
// key that has an ASCII one (^ ~ `), BackSpace, Return, Escape and Delete, with Control applied as
// terminals do; -1 when the key gives none.
struct TranslatedKey {
    int character;
    KeySym keysym;
    const KeyBinding* binding;
    int row;
};

// The key press in the group of its own state, unless the program has no use for it (no BUTTONS row,
// no key binding); then the same key in the map's first Latin group (the first group whose first
// level holds most of the letters a to z) decides, when the program has a use for what it gives
// there. A map without a Latin group keeps the key's own group.
TranslatedKey translate_key(const XKeyEvent* key);
// translate_key's character and keysym.
int key_character(const XKeyEvent* key, KeySym* keysym);

// After the keyboard map changed: renew Xlib's copy of it and forget the Latin group.
void keyboard_map_changed(XMappingEvent* mapping);
