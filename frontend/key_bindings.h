// Key combinations that are no BUTTONS character (Ctrl+Insert, Shift+Insert, Escape, Ctrl+V): one
// table of {modifiers, keysym, action}, looked at before the character of a key press; no other input.
#pragma once

#include <X11/Xlib.h>

struct KeyBinding {
    unsigned modifiers;                  // all of these held (others may be too)
    KeySym keysym;                       // the key, as key_character names it
    void (*action)(const XKeyEvent*);    // run with the key press
};

extern const KeyBinding KEY_BINDINGS[];
extern const int KEY_BINDING_COUNT;

// Runs the first row that matches the key press; true when one did (the key is then taken). While a
// help text covers the panel, a matching key only ends help.
bool run_key_binding(const XKeyEvent* key, KeySym keysym);
// Whether a row matches, without running it.
bool has_key_binding(const XKeyEvent* key, KeySym keysym);
