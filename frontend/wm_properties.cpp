// Atoms and the window manager's properties of the panel.
#include "frontend/wm_properties.h"

#include "config/options.h"
#include "frontend/display_setup.h"

#include <X11/Xutil.h>

const char* const ATOM_NAMES[ATOM_ID_COUNT] = {
    // name                 id
    "WM_PROTOCOLS",      // ATOM_WM_PROTOCOLS
    "WM_DELETE_WINDOW",  // ATOM_WM_DELETE_WINDOW
    "WM_CHANGE_STATE",   // ATOM_WM_CHANGE_STATE
    "CLIPBOARD",         // ATOM_CLIPBOARD
    "TARGETS",           // ATOM_TARGETS
    "UTF8_STRING",       // ATOM_UTF8_STRING
    "TEXT",              // ATOM_TEXT
    "CIPHRONA_PASTE",    // ATOM_PASTE_PROPERTY
};
static_assert(sizeof ATOM_NAMES / sizeof ATOM_NAMES[0] == ATOM_ID_COUNT);

namespace {

Atom atoms[ATOM_ID_COUNT];

}  // namespace

void intern_atoms() {
    XInternAtoms(frontend.connection, const_cast<char**>(ATOM_NAMES), ATOM_ID_COUNT, False, atoms);
    frontend.wm_protocols = atoms[ATOM_WM_PROTOCOLS];
    frontend.wm_delete_window = atoms[ATOM_WM_DELETE_WINDOW];
}

Atom atom_of(AtomId id) { return id >= 0 && id < ATOM_ID_COUNT ? atoms[id] : None; }

void set_wm_properties(int argc, char** argv) {
    Display* dpy = frontend.connection;
    Atom delete_window = atom_of(ATOM_WM_DELETE_WINDOW);
    XSetWMProtocols(dpy, frontend.panel_window, &delete_window, 1);

    XSetStandardProperties(dpy, frontend.panel_window, "ciphrona", nullptr, frontend.icon_pixmap, argv, argc,
                           &frontend.size_hints);

    XWMHints& wm = frontend.wm_hints;
    wm = XWMHints{};
    wm.flags = InputHint | IconPixmapHint;
    wm.input = True;
    wm.icon_pixmap = frontend.icon_pixmap;
    wm.icon_x = options.icon_x;
    wm.icon_y = options.icon_y;
    if (options.icon_position_given) wm.flags |= IconPositionHint;
    if (options.start_iconic) {
        wm.initial_state = IconicState;
        wm.flags |= StateHint;
    }
    XSetWMHints(dpy, frontend.panel_window, &wm);
}

bool is_delete_request(const XClientMessageEvent* message) {
    return message->message_type == atom_of(ATOM_WM_PROTOCOLS) &&
           static_cast<Atom>(message->data.l[0]) == atom_of(ATOM_WM_DELETE_WINDOW);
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
