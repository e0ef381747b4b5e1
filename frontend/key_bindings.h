// Key combinations that are no BUTTONS character (Ctrl+Insert, Shift+Insert, Escape, Ctrl+V): one
// table of {modifiers, keysym, action or key, preference}, looked at before the character of a key
// press; runs nothing itself.
#pragma once

#include <X11/Xlib.h>

struct KeyBinding {
    unsigned modifiers;                  // all of these held (others may be too)
    KeySym keysym;                       // the key, as translate_key names it
    void (*action)(const XKeyEvent*);    // run with the key press, or nullptr when `key` names the row
    char key;                            // the BUTTONS key the combination presses as if typed, or 0
    const bool* when;                    // the preference the row needs on, or nullptr for always
};

extern const KeyBinding KEY_BINDINGS[];
extern const int KEY_BINDING_COUNT;

// The first row that matches the key press, or nullptr.
const KeyBinding* find_key_binding(const XKeyEvent* key, KeySym keysym);
