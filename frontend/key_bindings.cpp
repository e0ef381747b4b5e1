// The table of key combinations outside the BUTTONS characters.
#include "frontend/key_bindings.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "frontend/event_loop.h"
#include "frontend/selection.h"

#include <X11/keysym.h>

namespace {

void copy_key(const XKeyEvent* key) { copy_display(key->time); }
void paste_key(const XKeyEvent* key) { request_paste(key->time); }
void paste_clipboard_key(const XKeyEvent* key) { request_clipboard_paste(key->time); }
// Escape is clr, as on every desk calculator: the clr row pressed as its own key would be.
void clear_key(const XKeyEvent*) { press_key_row(find_button(KEY_DEL)); }

}  // namespace

// The first matching row wins: Control before Shift, so Ctrl+Shift+Insert copies.
// clang-format off
const KeyBinding KEY_BINDINGS[] = {
    /* modifiers     keysym        action */
    { ControlMask,   XK_Insert,    copy_key            },
    { ControlMask,   XK_KP_Insert, copy_key            },
    { ShiftMask,     XK_Insert,    paste_key           },
    { ShiftMask,     XK_KP_Insert, paste_key           },
    { ControlMask,   XK_v,         paste_clipboard_key },
    { ControlMask,   XK_V,         paste_clipboard_key },
    { 0,             XK_Escape,    clear_key           },
};
// clang-format on
const int KEY_BINDING_COUNT = sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0];
static_assert(sizeof KEY_BINDINGS / sizeof KEY_BINDINGS[0] == 7);

namespace {

const KeyBinding* binding_for(const XKeyEvent* key, KeySym keysym) {
    for (int i = 0; i < KEY_BINDING_COUNT; i++) {
        const KeyBinding& binding = KEY_BINDINGS[i];
        if (binding.keysym == keysym && (key->state & binding.modifiers) == binding.modifiers) return &binding;
    }
    return nullptr;
}

}  // namespace

bool run_key_binding(const XKeyEvent* key, KeySym keysym) {
    const KeyBinding* binding = binding_for(key, keysym);
    if (binding == nullptr) return false;
    // Over a help text the combination ends help, as any key does, and does nothing else.
    if (help_shown())
        press_button(HELP_ROW);
    else
        binding->action(key);
    return true;
}

bool has_key_binding(const XKeyEvent* key, KeySym keysym) { return binding_for(key, keysym) != nullptr; }
