// Key presses to key characters.
//
// The keysym comes from the keyboard map through XkbLookupKeySym, which applies the key's group,
// Shift, Lock and NumLock levels (and falls back to the core map when the server has no keyboard
// extension). Every key character of the program is ASCII, so the keysym is turned into its
// character here, as XLookupString would turn it in any locale, without the locale tables that
// XLookupString loads on its first call.
#include "frontend/key_translation.h"

#include "engine/calc_state.h"
#include "frontend/key_bindings.h"
#include "frontend/preferences.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr int NO_GROUP = -1, UNKNOWN_GROUP = -2;
constexpr int GROUPS = 4;            // a core state carries groups 0 to 3
constexpr int LATIN_LETTERS_MIN = 20;  // of a to z on the first level make a group Latin

// The map's first Latin group, found when first needed after each change of the map.
int latin_group = UNKNOWN_GROUP;

// Keysyms with a character outside their code's ASCII value: the keypad and the dead keys.
struct KeysymCharacter {
    KeySym keysym;
    char character;
};
// clang-format off
constexpr KeysymCharacter SPECIAL_KEYSYMS[] = {
    /* keysym             character */
    { XK_BackSpace,       8    },
    { XK_Tab,             9    },
    { XK_Linefeed,        10   },
    { XK_Clear,           11   },
    { XK_Return,          13   },
    { XK_Escape,          27   },
    { XK_Delete,          127  },
    { XK_KP_Tab,          9    },
    { XK_KP_Enter,        13   },
    { XK_KP_Equal,        '='  },
    { XK_KP_Multiply,     '*'  },
    { XK_KP_Add,          '+'  },
    { XK_KP_Separator,    '.'  },  // the keypad's decimal key on comma layouts: still the point
    { XK_KP_Subtract,     '-'  },
    { XK_KP_Decimal,      '.'  },
    { XK_KP_Divide,       '/'  },
    { XK_KP_0,            '0'  },
    { XK_KP_1,            '1'  },
    { XK_KP_2,            '2'  },
    { XK_KP_3,            '3'  },
    { XK_KP_4,            '4'  },
    { XK_KP_5,            '5'  },
    { XK_KP_6,            '6'  },
    { XK_KP_7,            '7'  },
    { XK_KP_8,            '8'  },
    { XK_KP_9,            '9'  },
    { XK_dead_grave,      '`'  },  // a dead key types its spacing character at once
    { XK_dead_circumflex, '^'  },
    { XK_dead_tilde,      '~'  },
};
// clang-format on
static_assert(sizeof SPECIAL_KEYSYMS / sizeof SPECIAL_KEYSYMS[0] == 29);

// The character of a keysym before Control, or -1.
int keysym_character(KeySym keysym) {
    if (keysym >= 0x20 && keysym <= 0x7e) return static_cast<int>(keysym);  // ASCII keysyms are their codes
    for (const KeysymCharacter& k : SPECIAL_KEYSYMS)
        if (k.keysym == keysym) return static_cast<unsigned char>(k.character);
    return -1;
}

// Control turns @ A-Z [ \ ] ^ _ and their lower-case forms (and the blank) into 0-31, and the
// digits 2-8 and / into the controls a terminal gives for them.
int with_control(int c) {
    if ((c >= '@' && c < 127) || c == ' ') return c & 0x1f;
    if (c == '2') return 0;
    if (c >= '3' && c <= '7') return c - '3' + 27;
    if (c == '8') return 127;
    if (c == '/') return 31;
    return c;
}

// The key's character in group `group` with the modifiers of `state`.
int character_in_group(const XKeyEvent* key, unsigned state, int group, KeySym* keysym) {
    unsigned consumed = 0;
    KeySym found = NoSymbol;
    if (!XkbLookupKeySym(key->display, static_cast<KeyCode>(key->keycode),
                         XkbBuildCoreState(state, static_cast<unsigned>(group)), &consumed, &found))
        found = NoSymbol;
    unsigned left = state & ~consumed;
    // Lock that the key's type leaves unused still gives the capital, as in Xlib's own lookup.
    if ((left & LockMask) != 0) {
        KeySym lower = NoSymbol, upper = NoSymbol;
        XConvertCase(found, &lower, &upper);
        found = upper;
    }
    *keysym = found;
    int c = keysym_character(found);
    if (c >= 0 && (left & ControlMask) != 0) c = with_control(c);
    return c;
}

// The key press read in `group`, with its binding and row.
TranslatedKey translate_in_group(const XKeyEvent* key, int group) {
    TranslatedKey typed{-1, NoSymbol, nullptr, -1};
    // "capsLock: ignore": the key means what it means without Lock; Shift still counts.
    const unsigned lock = preferences.caps_lock_ignored ? LockMask : 0;
    typed.character = character_in_group(key, key->state & 0xff & ~lock, group, &typed.keysym);
    // With ',' as the separator, the main keyboard's comma is the point, as the keypad's decimal key is.
    if (typed.character == ',' && preferences.separator == ',') typed.character = '.';
    typed.binding = find_key_binding(key, typed.keysym);
    int pressed = typed.binding != nullptr && typed.binding->key != 0 ? typed.binding->key : typed.character;
    if (pressed >= 0) typed.row = find_button(pressed);
    return typed;
}

// The program has a use for a key press: a BUTTONS row or a key binding.
bool program_uses(const TranslatedKey& typed) { return typed.row >= 0 || typed.binding != nullptr; }

// The first group whose first level holds most of the letters a to z, NO_GROUP for none. Groups
// beyond those of a key wrap round to the key's own, so four are always enough to try.
int find_latin_group(Display* dpy) {
    int first = 0, last = 0;
    XDisplayKeycodes(dpy, &first, &last);
    for (int group = 0; group < GROUPS; group++) {
        bool seen[26] = {};
        int letters = 0;
        for (int code = first; code <= last; code++) {
            unsigned consumed = 0;
            KeySym keysym = NoSymbol;
            if (!XkbLookupKeySym(dpy, static_cast<KeyCode>(code), XkbBuildCoreState(0, static_cast<unsigned>(group)),
                                 &consumed, &keysym))
                continue;
            if (keysym >= XK_a && keysym <= XK_z && !seen[keysym - XK_a]) {
                seen[keysym - XK_a] = true;
                letters++;
            }
        }
        if (letters >= LATIN_LETTERS_MIN) return group;
    }
    return NO_GROUP;
}

}  // namespace

TranslatedKey translate_key(const XKeyEvent* key) {
    int own_group = static_cast<int>(XkbGroupForCoreState(key->state));
    TranslatedKey typed = translate_in_group(key, own_group);
    if (program_uses(typed)) return typed;
    if (latin_group == UNKNOWN_GROUP) latin_group = find_latin_group(key->display);
    if (latin_group == NO_GROUP || latin_group == own_group) return typed;
    TranslatedKey latin = translate_in_group(key, latin_group);
    return program_uses(latin) ? latin : typed;
}

int key_character(const XKeyEvent* key, KeySym* keysym) {
    TranslatedKey typed = translate_key(key);
    *keysym = typed.keysym;
    return typed.character;
}

void keyboard_map_changed(XMappingEvent* mapping) {
    XRefreshKeyboardMapping(mapping);
    latin_group = UNKNOWN_GROUP;
}
