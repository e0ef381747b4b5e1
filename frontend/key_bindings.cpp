// The table of key combinations outside the BUTTONS characters.
#include "frontend/key_bindings.h"

#include "engine/calc_state.h"
#include "frontend/selection.h"
#include "frontend/tape_window.h"

#include <X11/keysym.h>

namespace {

// Over the tape Ctrl+Insert copies the whole tape; elsewhere the display.
void copy_key(const XKeyEvent* key) {
    if (!copy_tape_over_pointer(key->time)) copy_display(key->time);
}
void paste_key(const XKeyEvent* key) { request_paste(key->time); }
void paste_clipboard_key(const XKeyEvent* key) { request_clipboard_paste(key->time); }

}  // namespace

// The first matching row wins: Control before Shift, so Ctrl+Shift+Insert copies. Escape is clr, as
// on every desk calculator: the clr row pressed as its own key would be. F2, on no face, shows or
// hides the paper tape.
// clang-format off
const KeyBinding KEY_BINDINGS[] = {
    /* modifiers     keysym        action               key */
    { ControlMask,   XK_Insert,    copy_key,            0       },
    { ControlMask,   XK_KP_Insert, copy_key,            0       },
    { ShiftMask,     XK_Insert,    paste_key,           0       },
    { ShiftMask,     XK_KP_Insert, paste_key,           0       },
    { ControlMask,   XK_v,         paste_clipboard_key, 0       },
    { ControlMask,   XK_V,         paste_clipboard_key, 0       },
    { 0,             XK_Escape,    nullptr,             KEY_DEL },
    { 0,             XK_F2,        toggle_tape,         0       },
};
// clang-format on
const int KEY_BINDING_COUNT = sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0];
static_assert(sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0] == 8);

const KeyBinding* find_key_binding(const XKeyEvent* key, KeySym keysym) {
    for (int i = 0; i < KEY_BINDING_COUNT; i++) {
        const KeyBinding& binding = KEY_BINDINGS[i];
        if (binding.keysym == keysym && (key->state & binding.modifiers) == binding.modifiers) return &binding;
    }
    return nullptr;
}
