// The window manager's side of the panel: the table of atoms the program uses, the properties and hints of
// its windows, the protocol messages and the iconify request; no drawing and no input of its own.
#pragma once

#include <X11/Xlib.h>

// Every atom the program names, interned together at start-up. A new one is a row here and in ATOM_NAMES.
enum AtomId {
    ATOM_WM_PROTOCOLS,
    ATOM_WM_DELETE_WINDOW,
    ATOM_WM_CHANGE_STATE,
    ATOM_CLIPBOARD,
    ATOM_TARGETS,
    ATOM_UTF8_STRING,
    ATOM_TEXT,
    ATOM_PASTE_PROPERTY,  // where the owner of a selection puts the text we paste
    ATOM_ID_COUNT
};
extern const char* const ATOM_NAMES[ATOM_ID_COUNT];

// Interns the whole table in one round trip.
void intern_atoms();
Atom atom_of(AtomId id);

// WM_PROTOCOLS, the name, icon, command and size hints, and the WM hints of the panel window.
void set_wm_properties(int argc, char** argv);
// A WM_DELETE_WINDOW message of the window manager, which ends the program.
bool is_delete_request(const XClientMessageEvent* message);
