// The table of key combinations outside the BUTTONS characters.
#include "frontend/key_bindings.h"

#include "engine/calc_state.h"
#include "frontend/preferences.h"
#include "frontend/selection.h"
#include "frontend/tape_window.h"

#include <X11/keysym.h>

namespace {

// Over the tape Ctrl+Insert copies the whole tape; elsewhere the display.
void copy_key(const XKeyEvent* key) {
    if (!copy_tape_over_pointer(key->time)) copy_display(key->time);
}
void copy_full_key(const XKeyEvent* key) { copy_full_precision(key->time); }
void paste_key(const XKeyEvent* key) { request_paste(key->time); }
void paste_clipboard_key(const XKeyEvent* key) { request_clipboard_paste(key->time); }

}  // namespace

// The first matching row wins: Control with Shift before Control, which comes before Shift. Escape
// is clr, as on every desk calculator: the clr row pressed as its own key would be. Control+C is
// COS's key unless "ctrlC: copy" gives it the desktop's copy. F2, on no face, shows or hides the
// paper tape.
// clang-format off
const KeyBinding KEY_BINDINGS[] = {
    /* modifiers                keysym        action               key      when */
    { ControlMask | ShiftMask,  XK_Insert,    copy_full_key,       0,       nullptr                    },
    { ControlMask | ShiftMask,  XK_KP_Insert, copy_full_key,       0,       nullptr                    },
    { ControlMask,              XK_Insert,    copy_key,            0,       nullptr                    },
    { ControlMask,              XK_KP_Insert, copy_key,            0,       nullptr                    },
    { ShiftMask,                XK_Insert,    paste_key,           0,       nullptr                    },
    { ShiftMask,                XK_KP_Insert, paste_key,           0,       nullptr                    },
    { ControlMask,              XK_v,         paste_clipboard_key, 0,       nullptr                    },
    { ControlMask,              XK_V,         paste_clipboard_key, 0,       nullptr                    },
    { ControlMask,              XK_c,         copy_key,            0,       &preferences.ctrl_c_copies },
    { ControlMask,              XK_C,         copy_key,            0,       &preferences.ctrl_c_copies },
    { 0,                        XK_Escape,    nullptr,             KEY_DEL, nullptr                    },
    { 0,                        XK_F2,        toggle_tape,         0,       nullptr                    },
};
// clang-format on
const int KEY_BINDING_COUNT = sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0];
static_assert(sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0] == 12);

const KeyBinding* find_key_binding(const XKeyEvent* key, KeySym keysym) {
    for (int i = 0; i < KEY_BINDING_COUNT; i++) {
        const KeyBinding& binding = KEY_BINDINGS[i];
        if (binding.keysym == keysym && (key->state & binding.modifiers) == binding.modifiers &&
            (binding.when == nullptr || *binding.when))
            return &binding;
    }
    return nullptr;
}
