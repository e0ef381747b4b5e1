// Atoms and the window manager's properties of the two windows.
//
// Both windows carry the class ("ciphrona" or RESOURCE_NAME, "Ciphrona"), the machine and the process;
// the panel is a normal window with the program's name, icons and the ping protocol; the register
// window is a utility window of the panel, kept out of task bars, that the window manager may close
// (which hides it, as MEM does).
#include "frontend/wm_properties.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"
#include "frontend/preferences.h"
#include "frontend/tape_window.h"
#include "frontend/window_options.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unistd.h>

const char* const ATOM_NAMES[] = {
    // name                            id
    "WM_PROTOCOLS",                    // ATOM_WM_PROTOCOLS
    "WM_DELETE_WINDOW",                // ATOM_WM_DELETE_WINDOW
    "WM_CHANGE_STATE",                 // ATOM_WM_CHANGE_STATE
    "CLIPBOARD",                       // ATOM_CLIPBOARD
    "TARGETS",                         // ATOM_TARGETS
    "UTF8_STRING",                     // ATOM_UTF8_STRING
    "TEXT",                            // ATOM_TEXT
    "CIPHRONA_PASTE",                  // ATOM_PASTE_PROPERTY
    "_NET_WM_PING",                    // ATOM_NET_WM_PING
    "_NET_WM_PID",                     // ATOM_NET_WM_PID
    "_NET_WM_NAME",                    // ATOM_NET_WM_NAME
    "_NET_WM_ICON_NAME",               // ATOM_NET_WM_ICON_NAME
    "_NET_WM_ICON",                    // ATOM_NET_WM_ICON
    "_NET_WM_WINDOW_TYPE",             // ATOM_NET_WM_WINDOW_TYPE
    "_NET_WM_WINDOW_TYPE_NORMAL",      // ATOM_NET_WM_WINDOW_TYPE_NORMAL
    "_NET_WM_WINDOW_TYPE_UTILITY",     // ATOM_NET_WM_WINDOW_TYPE_UTILITY
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",  // ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU
    "_NET_WM_STATE",                   // ATOM_NET_WM_STATE
    "_NET_WM_STATE_SKIP_TASKBAR",      // ATOM_NET_WM_STATE_SKIP_TASKBAR
    "_NET_FRAME_EXTENTS",              // ATOM_NET_FRAME_EXTENTS
    "_NET_STARTUP_ID",                 // ATOM_NET_STARTUP_ID
    "_NET_STARTUP_INFO_BEGIN",         // ATOM_NET_STARTUP_INFO_BEGIN
    "_NET_STARTUP_INFO",               // ATOM_NET_STARTUP_INFO
};
static_assert(std::size(ATOM_NAMES) == ATOM_ID_COUNT, "one name per AtomId");

namespace {

Atom atoms[ATOM_ID_COUNT];
// _NET_WM_STATE_ABOVE, interned only when "above" asks for it.
Atom above_atom = None;

constexpr const char* PANEL_NAME = "ciphrona";
constexpr const char* REGISTER_WINDOW_NAME = "ciphrona registers";
constexpr const char* TAPE_WINDOW_NAME = "ciphrona tape";
constexpr const char* RESOURCE_CLASS = "Ciphrona";
constexpr long FRAME_EXTENT_MAX = 1000;  // a window manager's frame edge wider than this is not believed
constexpr int ICON_CHUNK = 1024;         // longs of _NET_WM_ICON handed to Xlib per request

struct Identity {
    char resource_name[RESOURCE_NAME_MAX + 1];
    char host[256];
    char startup_id[STARTUP_ID_MAX + 1];  // empty when the launcher gave none (or garbage)
    bool startup_pending;                 // the remove message is still to be sent
    bool user_position;                   // the panel's position came from -g or "Geometry"
    bool register_icons_set;              // the register window carries the icons
};
Identity identity;

void set_atoms(Window window, AtomId property, const Atom* values, int count) {
    XChangeProperty(frontend.connection, window, atom_of(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
}

void set_utf8(Window window, AtomId property, const char* text) {
    XChangeProperty(frontend.connection, window, atom_of(property), atom_of(ATOM_UTF8_STRING), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
}

// Printable ASCII, at most STARTUP_ID_MAX long: what launchers make. Anything else is not used.
bool usable_startup_id(const char* id) {
    std::size_t length = strnlen(id, STARTUP_ID_MAX + 1);
    if (length == 0 || length > STARTUP_ID_MAX) return false;
    for (std::size_t i = 0; i < length; i++)
        if (id[i] < 0x20 || id[i] > 0x7e) return false;
    return true;
}

void read_environment() {
    const char* name = std::getenv("RESOURCE_NAME");
    bool usable = name != nullptr && name[0] != '\0' && strnlen(name, RESOURCE_NAME_MAX + 1) <= RESOURCE_NAME_MAX;
    copy_text(identity.resource_name, usable ? name : PANEL_NAME);
    if (gethostname(identity.host, sizeof identity.host - 1) != 0) identity.host[0] = '\0';
    identity.host[sizeof identity.host - 1] = '\0';
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    identity.startup_id[0] = '\0';
    if (id != nullptr && usable_startup_id(id)) copy_text(identity.startup_id, id);
    identity.startup_pending = identity.startup_id[0] != '\0';
    // The id belongs to this start; programs started from here must not claim it.
    if (id != nullptr) unsetenv("DESKTOP_STARTUP_ID");
}

// Class, machine and process: the same on both windows.
void set_identity(Window window) {
    Display* dpy = frontend.connection;
    XClassHint class_hint;
    class_hint.res_name = identity.resource_name;
    class_hint.res_class = const_cast<char*>(RESOURCE_CLASS);
    XSetClassHint(dpy, window, &class_hint);
    if (identity.host[0] == '\0') return;  // a process number names a process only with its machine
    XTextProperty machine;
    machine.value = reinterpret_cast<unsigned char*>(identity.host);
    machine.encoding = XA_STRING;
    machine.format = 8;
    machine.nitems = std::strlen(identity.host);
    XSetWMClientMachine(dpy, window, &machine);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, window, atom_of(ATOM_NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
}

// _NET_WM_ICON, made at compile time (WINDOW_ICONS), a chunk at a time: Xlib takes 32-bit items in longs.
void set_window_icons(Window window) {
    static unsigned long chunk[ICON_CHUNK];
    for (int at = 0; at < WINDOW_ICON_ITEMS; at += ICON_CHUNK) {
        int count = WINDOW_ICON_ITEMS - at < ICON_CHUNK ? WINDOW_ICON_ITEMS - at : ICON_CHUNK;
        for (int i = 0; i < count; i++) chunk[i] = WINDOW_ICONS[static_cast<std::size_t>(at + i)];
        XChangeProperty(frontend.connection, window, atom_of(ATOM_NET_WM_ICON), XA_CARDINAL, 32,
                        at == 0 ? PropModeReplace : PropModeAppend, reinterpret_cast<unsigned char*>(chunk), count);
    }
}

// A utility window's normal hints: its fixed size and the program's position for it (the user's when
// the panel's came from the user).
void set_utility_hints(Window window, int x, int y, int width, int height) {
    XSizeHints hints{};
    hints.flags = PPosition | PSize | PMinSize | PMaxSize | (identity.user_position ? USPosition : 0);
    hints.x = x;
    hints.y = y;
    hints.width = hints.min_width = hints.max_width = width;
    hints.height = hints.min_height = hints.max_height = height;
    XSetWMNormalHints(frontend.connection, window, &hints);
}

void set_register_hints(int x, int y) {
    set_utility_hints(frontend.register_window, x, y, register_window_width(), register_window_height());
}

// A utility window's state: out of task bars, and above other windows when the panel is.
void set_utility_state(Window window) {
    Atom states[2] = {atom_of(ATOM_NET_WM_STATE_SKIP_TASKBAR), above_atom};
    set_atoms(window, ATOM_NET_WM_STATE, states, above_atom != None ? 2 : 1);
}

void set_register_state() { set_utility_state(frontend.register_window); }

// The identity the register window and the tape share: a utility window of the panel, in its group,
// out of task bars, that the window manager may close.
void set_utility_identity(Window window, const char* name) {
    Display* dpy = frontend.connection;
    set_identity(window);
    XStoreName(dpy, window, name);
    set_utf8(window, ATOM_NET_WM_NAME, name);
    XSetTransientForHint(dpy, window, frontend.panel_window);
    Atom delete_window = atom_of(ATOM_WM_DELETE_WINDOW);
    XSetWMProtocols(dpy, window, &delete_window, 1);
    Atom utility = atom_of(ATOM_NET_WM_WINDOW_TYPE_UTILITY);
    set_atoms(window, ATOM_NET_WM_WINDOW_TYPE, &utility, 1);
    set_utility_state(window);
}

void set_group(Window window) {
    XWMHints group{};
    group.flags = WindowGroupHint;
    group.window_group = frontend.panel_window;
    XSetWMHints(frontend.connection, window, &group);
}

void set_panel_identity() {
    Window panel = frontend.panel_window;
    set_identity(panel);
    set_utf8(panel, ATOM_NET_WM_NAME, PANEL_NAME);
    set_utf8(panel, ATOM_NET_WM_ICON_NAME, PANEL_NAME);
    Atom normal = atom_of(ATOM_NET_WM_WINDOW_TYPE_NORMAL);
    set_atoms(panel, ATOM_NET_WM_WINDOW_TYPE, &normal, 1);
    set_window_icons(panel);
    // Asked for before the first map, as a window manager reads it then; one without it ignores it.
    if (above_atom != None) set_atoms(panel, ATOM_NET_WM_STATE, &above_atom, 1);
    if (identity.startup_pending) set_utf8(panel, ATOM_NET_STARTUP_ID, identity.startup_id);
}


// The window manager's frame round the panel, from _NET_FRAME_EXTENTS (left, right, top, bottom); 0
// without a window manager or when the property is not believable.
void frame_extents(long extents[4]) {
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(frontend.connection, frontend.panel_window, atom_of(ATOM_NET_FRAME_EXTENTS), 0,
                                    4, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    if (status == Success && data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
        const long* values = reinterpret_cast<const long*>(data);
        bool believable = true;
        for (int i = 0; i < 4; i++) believable = believable && values[i] >= 0 && values[i] <= FRAME_EXTENT_MAX;
        if (believable)
            for (int i = 0; i < 4; i++) extents[i] = values[i];
    }
    if (data != nullptr) XFree(data);
}

// The startup-notification "remove" message: key=value text, the value quoted when it holds a blank, a
// quote or a backslash, sent to the root window in 20-byte pieces up to and with its zero byte.
void send_startup_remove() {
    char message[16 + 2 * STARTUP_ID_MAX + 4];
    std::size_t length = copy_text(message, "remove: ID=");
    const char* id = identity.startup_id;
    bool quote = std::strpbrk(id, " \"\\") != nullptr;
    if (quote) message[length++] = '"';
    for (const char* p = id; *p != '\0' && length + 4 < sizeof message; p++) {
        if (*p == '"' || *p == '\\') message[length++] = '\\';
        message[length++] = *p;
    }
    if (quote) message[length++] = '"';
    message[length++] = '\0';
    Display* dpy = frontend.connection;
    Window root = RootWindow(dpy, frontend.screen);
    for (std::size_t at = 0; at < length; at += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = frontend.panel_window;
        event.xclient.message_type = atom_of(at == 0 ? ATOM_NET_STARTUP_INFO_BEGIN : ATOM_NET_STARTUP_INFO);
        event.xclient.format = 8;
        for (std::size_t i = 0; i < 20 && at + i < length; i++) event.xclient.data.b[i] = message[at + i];
        XSendEvent(dpy, root, False, PropertyChangeMask, &event);
    }
    XFlush(dpy);
}

}  // namespace

void set_register_properties() {
    set_utility_identity(frontend.register_window, REGISTER_WINDOW_NAME);
    set_register_hints(frontend.places.registers.x, frontend.places.registers.y);
    // One application: the register window is in the panel's group.
    set_group(frontend.register_window);
    // Its icons, the panel's, go with its first showing: a start without MEM sends none of them.
    identity.register_icons_set = false;
}

void set_tape_properties(Window tape, int x, int y) {
    set_utility_identity(tape, TAPE_WINDOW_NAME);
    set_utility_hints(tape, x, y, tape_window_width(), tape_window_height());
    set_group(tape);
    set_window_icons(tape);
}

void intern_atoms() {
    XInternAtoms(frontend.connection, const_cast<char**>(ATOM_NAMES), ATOM_ID_COUNT, False, atoms);
    frontend.wm_protocols = atoms[ATOM_WM_PROTOCOLS];
    frontend.wm_delete_window = atoms[ATOM_WM_DELETE_WINDOW];
}

Atom atom_of(AtomId id) { return id >= 0 && id < ATOM_ID_COUNT ? atoms[id] : None; }

void set_wm_properties(int argc, char** argv) {
    Display* dpy = frontend.connection;
    Atom protocols[2] = {atom_of(ATOM_WM_DELETE_WINDOW), atom_of(ATOM_NET_WM_PING)};
    XSetWMProtocols(dpy, frontend.panel_window, protocols, 2);

    XSetStandardProperties(dpy, frontend.panel_window, "ciphrona", nullptr, frontend.icon_pixmap, argv, argc,
                           &frontend.size_hints);

    XWMHints& wm = frontend.wm_hints;
    wm = XWMHints{};
    wm.flags = InputHint | IconPixmapHint | WindowGroupHint;
    wm.input = True;
    wm.window_group = frontend.panel_window;  // the group's leader, with the register window in it
    wm.icon_pixmap = frontend.icon_pixmap;
    wm.icon_x = window_options.icon_x;
    wm.icon_y = window_options.icon_y;
    if (window_options.icon_position_given) wm.flags |= IconPositionHint;
    if (window_options.start_iconic) {
        wm.initial_state = IconicState;
        wm.flags |= StateHint;
    }
    XSetWMHints(dpy, frontend.panel_window, &wm);

    read_environment();
    if (preferences.keep_above) above_atom = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
    identity.user_position = (frontend.size_hints.flags & USPosition) != 0;
    set_panel_identity();
    set_register_properties();
}

void panel_mapped() {
    if (!identity.startup_pending) return;
    identity.startup_pending = false;
    send_startup_remove();
}

void place_register_window() {
    Display* dpy = frontend.connection;
    FramedPanel panel{};
    long frame_bottom = 0;
    if (!framed_panel(&panel, &frame_bottom)) return;
    Point at = register_window_beside(panel);
    set_register_hints(at.x, at.y);
    XMoveWindow(dpy, frontend.register_window, at.x, at.y);
    if (!identity.register_icons_set) set_window_icons(frontend.register_window);
    identity.register_icons_set = true;
    // A window manager drops the state of a window it no longer manages.
    set_register_state();
}

bool framed_panel(FramedPanel* panel, long* frame_bottom) {
    Display* dpy = frontend.connection;
    Window root_return, child;
    int x = 0, y = 0, inside_x = 0, inside_y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, frontend.panel_window, &root_return, &x, &y, &width, &height, &border, &depth)) return false;
    if (!XTranslateCoordinates(dpy, frontend.panel_window, RootWindow(dpy, frontend.screen), 0, 0, &inside_x,
                               &inside_y, &child))
        return false;
    long extents[4];
    frame_extents(extents);
    *panel = {inside_x, inside_y, static_cast<long>(width), static_cast<long>(border), extents[0], extents[1],
              extents[2]};
    *frame_bottom = extents[3];
    return true;
}

void place_tape_window(Window tape) {
    FramedPanel panel{};
    long frame_bottom = 0;
    if (!framed_panel(&panel, &frame_bottom)) return;
    Point at = tape_window_below(panel, frame_bottom);
    set_utility_hints(tape, at.x, at.y, tape_window_width(), tape_window_height());
    XMoveWindow(frontend.connection, tape, at.x, at.y);
    set_utility_state(tape);
}

void mark_popup_menu(Window window) {
    Atom popup = atom_of(ATOM_NET_WM_WINDOW_TYPE_POPUP_MENU);
    set_atoms(window, ATOM_NET_WM_WINDOW_TYPE, &popup, 1);
}

ProtocolRequest window_manager_message(const XClientMessageEvent* message) {
    if (message->message_type != atom_of(ATOM_WM_PROTOCOLS)) return PROTOCOL_NONE;
    Atom protocol = static_cast<Atom>(message->data.l[0]);
    // A close request for the register window hides it; any other ends the program, as it always has.
    if (protocol == atom_of(ATOM_WM_DELETE_WINDOW)) {
        if (message->window == frontend.register_window) return PROTOCOL_CLOSE_REGISTERS;
        if (message->window != None && message->window == tape_window()) return PROTOCOL_CLOSE_TAPE;
        return PROTOCOL_CLOSE_PANEL;
    }
    // A ping for the panel goes back to the root window as it came; any other is not ours to answer.
    if (protocol == atom_of(ATOM_NET_WM_PING) && message->format == 32 && message->window == frontend.panel_window &&
        static_cast<Window>(message->data.l[2]) == frontend.panel_window) {
        Display* dpy = frontend.connection;
        XEvent reply{};
        reply.xclient = *message;
        reply.xclient.window = RootWindow(dpy, frontend.screen);
        XSendEvent(dpy, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        XFlush(dpy);
    }
    return PROTOCOL_NONE;
}

void iconify_panel() {
    Display* dpy = frontend.connection;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = frontend.panel_window;
    event.xclient.message_type = atom_of(ATOM_WM_CHANGE_STATE);
    event.xclient.format = 32;
    event.xclient.data.l[0] = IconicState;
    XSendEvent(dpy, RootWindow(dpy, frontend.screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(dpy);
}
