// Keyboard layouts on a test's X server: setxkbmap, the locked group and NumLock, and key strokes
// found by the keysym a key carries in a given group of the server's current map.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Load a layout ("de", "us,ru") with setxkbmap on the display; false when setxkbmap failed.
bool set_layout(const std::string& display, const std::string& layout);
// Lock the keyboard's group (0 the first layout of the map) and NumLock on or off.
void lock_group(Display* dpy, int group);
void lock_num_lock(Display* dpy, bool on);

// A key of the current map and the modifiers (Shift, the third level's key) that give its keysym.
struct KeyStroke {
    KeyCode code = 0;
    unsigned modifiers = 0;  // ShiftMask, ControlMask and the modifier of ISO_Level3_Shift
};
// The key whose level in `group` carries `keysym`, the lowest level first; false when none does.
// NumLock's level of the keypad keys is taken as it stands (lock it first).
bool find_key(Display* dpy, KeySym keysym, int group, KeyStroke* stroke);
// Press and release a stroke through XTEST, with its modifier keys held around it and Control
// added when `control`; the server has it when this returns.
void press_stroke(Display* dpy, const KeyStroke& stroke, bool control = false);
