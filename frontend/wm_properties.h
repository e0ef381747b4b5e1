// The window manager's side of the windows: the table of atoms the program uses, the properties and hints
// of its windows (class, machine, process, names, kinds, icons), the protocol messages (close, ping), the
// startup notification and the iconify request; no drawing and no input of its own.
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
    ATOM_NET_WM_PING,
    ATOM_NET_WM_PID,
    ATOM_NET_WM_NAME,
    ATOM_NET_WM_ICON_NAME,
    ATOM_NET_WM_ICON,
    ATOM_NET_WM_WINDOW_TYPE,
    ATOM_NET_WM_WINDOW_TYPE_NORMAL,
    ATOM_NET_WM_WINDOW_TYPE_UTILITY,
    ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU,
    ATOM_NET_WM_STATE,
    ATOM_NET_WM_STATE_SKIP_TASKBAR,
    ATOM_NET_FRAME_EXTENTS,
    ATOM_NET_STARTUP_ID,
    ATOM_NET_STARTUP_INFO_BEGIN,
    ATOM_NET_STARTUP_INFO,
    ATOM_ID_COUNT
};
extern const char* const ATOM_NAMES[ATOM_ID_COUNT];

// Interns the whole table in one round trip.
void intern_atoms();
Atom atom_of(AtomId id);

constexpr int RESOURCE_NAME_MAX = 255;  // a longer RESOURCE_NAME is passed over
constexpr int STARTUP_ID_MAX = 255;     // a longer DESKTOP_STARTUP_ID is taken for garbage

// The properties of both windows: of the panel WM_PROTOCOLS (close, ping), the name, icon, command and
// size hints, the WM hints, and its class, machine, process, UTF-8 names, kind, icons and the
// launcher's startup id; of the register window its class, names, kind, owner, protocols and hints.
void set_wm_properties(int argc, char** argv);
// The panel was mapped, as a window or as an icon: the first time, tell the launcher the start is over.
void panel_mapped();
// The register window's properties, set again on a new one after another client destroyed it.
void set_register_properties();
// Before MEM maps the register window: its place beside the panel as the panel now stands.
void place_register_window();
// The tape window's identity, the register window's (class, names, kind, owner, protocols, group), its
// hints for a place, and its icons; and before it is shown, its place below the panel as it now stands.
void set_tape_properties(Window tape, int x, int y);
void place_tape_window(Window tape);
// The panel as the window manager framed it, and the frame's bottom edge; false when the server
// cannot tell.
struct FramedPanel;
bool framed_panel(FramedPanel* panel, long* frame_bottom);
// Give a window of ours the popup-menu kind (the digit menu).
void mark_popup_menu(Window window);

enum ProtocolRequest { PROTOCOL_NONE, PROTOCOL_CLOSE_PANEL, PROTOCOL_CLOSE_REGISTERS, PROTOCOL_CLOSE_TAPE };
// A client message of the window manager: a ping for the panel is answered here; a close request is
// returned for the caller to act on. Anything else is PROTOCOL_NONE.
ProtocolRequest window_manager_message(const XClientMessageEvent* message);
