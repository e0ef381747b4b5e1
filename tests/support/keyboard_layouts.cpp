// Keyboard layouts and key strokes for the tests.
#include "keyboard_layouts.h"
#include "xserver.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Sets up the keyboard of a test's X server and turns a keysym into key presses on it. A layout is
// loaded by running setxkbmap and a group or NumLock is locked through XKB; find_key then searches
// the server's map for a key and its modifiers, and press_stroke plays that result through XTEST.
// find_key reads the map and the locked modifiers as they are when called, so layout and NumLock
// have to be set before it, and a stroke found earlier may give another keysym after a change.
bool set_layout(const std::string& display, const std::string& layout) {
    RunResult result = run_program("/usr/bin/setxkbmap", {"-display", display, "-layout", layout, "-option", ""});
    return result.status == 0;
}

void lock_group(Display* dpy, int group) {
    XkbLockGroup(dpy, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(dpy, False);
}

void lock_num_lock(Display* dpy, bool on) {
    unsigned mask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    // The mask names the bits to change and the last argument their new values, so other locks
    // such as CapsLock keep their state. If no modifier carries Num_Lock the mask is 0 and nothing
    // changes.
    XkbLockModifiers(dpy, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(dpy, False);
}

namespace {

// The real modifier that a modifier keysym sets, read from the server's map as it is now.
unsigned modifier_of(XkbDescPtr xkb, KeySym keysym) {
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; code++)
        for (int i = 0; i < XkbKeyNumSyms(xkb, code); i++)
            if (XkbKeySymsPtr(xkb, code)[i] == keysym && xkb->map->modmap[code] != 0) return xkb->map->modmap[code];
    return 0;
}

KeyCode key_of(XkbDescPtr xkb, KeySym keysym) {
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; code++)
        for (int i = 0; i < XkbKeyNumSyms(xkb, code); i++)
            if (XkbKeySymsPtr(xkb, code)[i] == keysym && xkb->map->modmap[code] != 0) return static_cast<KeyCode>(code);
    return 0;
}

}  // namespace

bool find_key(Display* dpy, KeySym keysym, int group, KeyStroke* stroke) {
    XkbDescPtr xkb = XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (xkb == nullptr) return false;
    unsigned level3 = modifier_of(xkb, XK_ISO_Level3_Shift);
    unsigned num_lock = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    XkbStateRec state;
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    bool found = false;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; code++) {
        // A key with fewer groups is skipped, not wrapped into its own range: a key with one group
        // is never a match for group 1.
        if (group >= XkbKeyNumGroups(xkb, code)) continue;
        XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
        for (int level = 0; level < type->num_levels && !found; level++) {
            if (XkbKeySymEntry(xkb, code, level, group) != keysym) continue;
            // The modifiers of this level: none for level 0, else the first map entry that gives it
            // with NumLock as it stands.
            unsigned mods = 0;
            bool reachable = level == 0;
            for (int m = 0; m < type->map_count && !reachable; m++) {
                const XkbKTMapEntryRec& entry = type->map[m];
                if (!entry.active || entry.level != level) continue;
                // Both sides are cut down to NumLock's bit. With NumLock locked, a keypad type's
                // entry must include that bit; a type that ignores NumLock compares 0 with 0 and
                // passes.
                if ((entry.mods.mask & num_lock) != (state.locked_mods & num_lock & type->mods.mask)) continue;
                mods = entry.mods.mask & ~num_lock;
                // NumLock is already locked, so it is not a key to hold. An entry that needs more
                // than Shift and the third level is refused, because press_stroke could not
                // produce it.
                reachable = (mods & ~(ShiftMask | level3)) == 0;
            }
            if (!reachable) continue;
            stroke->code = static_cast<KeyCode>(code);
            stroke->modifiers = (mods & ShiftMask) | (mods & level3 ? level3 : 0);
            found = true;
        }
    }
    XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
    return found;
}

void press_stroke(Display* dpy, const KeyStroke& stroke, bool control) {
    XkbDescPtr xkb = XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
    KeyCode modifier_keys[3] = {0, 0, 0};
    if (stroke.modifiers & ShiftMask) modifier_keys[0] = XKeysymToKeycode(dpy, XK_Shift_L);
    if (control) modifier_keys[1] = XKeysymToKeycode(dpy, XK_Control_L);
    if (xkb != nullptr && (stroke.modifiers & ~static_cast<unsigned>(ShiftMask)) != 0)
        modifier_keys[2] = key_of(xkb, XK_ISO_Level3_Shift);
    if (xkb != nullptr) XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
    for (KeyCode key : modifier_keys)
        if (key != 0) XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke.code, False, CurrentTime);
    // Releasing in reverse order keeps each modifier down until the stroke itself is over, and
    // leaves none held for the next stroke.
    for (int i = 2; i >= 0; i--)
        if (modifier_keys[i] != 0) XTestFakeKeyEvent(dpy, modifier_keys[i], False, CurrentTime);
    XSync(dpy, False);
}
