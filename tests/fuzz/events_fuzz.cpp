// Fuzz target: X events as the server may deliver them, through the program's own event handling
// (next_event, dispatch_event) on the real front end and a private Xvfb. The input is a series
// of records, each a kind byte and the bytes its fields take (missing bytes read as 0):
//   0 key press (keycode, modifier state)        1 key release
//   2 button press (button, x, y: 16-bit each)   3 button release
//   4 pointer entry, 5 pointer exit (mode, detail)
//   6 exposure (window: panel, register window or another; count)
//   7 client message (type: WM_PROTOCOLS or another atom; data: WM_DELETE_WINDOW or another)
//   8 selection request (requestor: a live window, a dead one or none; selection; target; property)
//   9 selection clear (selection)
//  10 a paste: the test's own window takes PRIMARY and hands over the record's text (length, type,
//     format), then a middle press on the display strip asks for it
//  11 pasted text typed directly (length, bytes)
//  12 an event of any other type (type)
// The invariants are checked after every record. The delete request and QUIT end the program;
// the trap catches that, and after QUIT the windows are made again.
#include "fuzz_support.h"

#include "support/app.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/panel_drawing.h"
#include "frontend/selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    int byte() { return at < size ? data[at++] : 0; }
    int i16() {
        int high = byte();
        return static_cast<int16_t>((high << 8) | byte());
    }
};

Window test_window = None;  // the test's own window: a live requestor and the PRIMARY owner of a paste
std::string paste_text;
Atom paste_type = None;
int paste_format = 8;
// PRIMARY, CLIPBOARD, TARGETS, UTF8_STRING, STRING, TEXT, INCR, an unknown atom, None
constexpr int ATOM_COUNT = 9;
Atom atoms[ATOM_COUNT];

Atom pick_atom(int b) { return atoms[b % ATOM_COUNT]; }

// The test's connection answers the program's requests for PRIMARY with the record's text.
void serve_selection_requests() {
    Display* dpy = test_display();
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        int unit = paste_format == 32 ? 4 : paste_format == 16 ? 2 : 1;
        XChangeProperty(dpy, request.requestor, request.property, paste_type, paste_format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(paste_text.data()),
                        static_cast<int>(paste_text.size()) / unit);
        send_selection_notify(dpy, request, request.property);
        XSync(dpy, False);
    }
}

// Every event for the program, the test's selection answers included, until both are quiet.
void pump() {
    Display* dpy = frontend.connection;
    for (int rounds = 0; rounds < 50; rounds++) {
        XSync(test_display(), False);
        serve_selection_requests();
        XSync(dpy, False);
        if (!events_queued() && XPending(test_display()) == 0) return;
        while (events_queued()) dispatch_event(next_event());
    }
}

void fill_common(XEvent* event, int type, Window window) {
    std::memset(event, 0, sizeof *event);
    event->type = type;
    event->xany.display = frontend.connection;
    event->xany.window = window;
}

// One record: build the event (or do the paste) and let the program handle it.
void play(Reader& in) {
    Display* dpy = frontend.connection;
    Window root = RootWindow(dpy, frontend.screen);
    XEvent event;
    int kind = in.byte() % 13;
    switch (kind) {
        case 0:
        case 1:
            fill_common(&event, kind == 0 ? KeyPress : KeyRelease, frontend.panel_window);
            event.xkey.keycode = 8 + in.byte() % 248;
            event.xkey.state = static_cast<unsigned>(in.byte());
            event.xkey.root = root;
            event.xkey.same_screen = True;
            event.xkey.x = in.i16();
            event.xkey.y = in.i16();
            break;
        case 2:
        case 3:
            fill_common(&event, kind == 2 ? ButtonPress : ButtonRelease, frontend.panel_window);
            event.xbutton.button = 1 + in.byte() % 5;
            event.xbutton.x = in.i16();
            event.xbutton.y = in.i16();
            event.xbutton.root = root;
            event.xbutton.same_screen = True;
            break;
        case 4:
        case 5:
            fill_common(&event, kind == 4 ? EnterNotify : LeaveNotify, frontend.panel_window);
            event.xcrossing.mode = in.byte() % 3;
            event.xcrossing.detail = in.byte() % 5;
            break;
        case 6: {
            int which = in.byte() % 3;
            fill_common(&event, Expose,
                        which == 0 ? frontend.panel_window : which == 1 ? frontend.register_window : root);
            event.xexpose.count = in.byte() % 4;
            event.xexpose.width = 309;
            event.xexpose.height = 387;
            break;
        }
        case 7:
            fill_common(&event, ClientMessage, frontend.panel_window);
            event.xclient.message_type = in.byte() % 2 ? frontend.wm_protocols : pick_atom(in.byte());
            event.xclient.format = 32;
            event.xclient.data.l[0] =
                static_cast<long>(in.byte() % 2 ? frontend.wm_delete_window : pick_atom(in.byte()));
            break;
        case 8: {
            int who = in.byte() % 3;
            fill_common(&event, SelectionRequest, frontend.panel_window);
            event.xselectionrequest.owner = frontend.panel_window;
            event.xselectionrequest.requestor = who == 0 ? test_window : who == 1 ? 0x3fffff0 : None;
            event.xselectionrequest.selection = pick_atom(in.byte());
            event.xselectionrequest.target = pick_atom(in.byte());
            event.xselectionrequest.property = pick_atom(in.byte());
            break;
        }
        case 9:
            fill_common(&event, SelectionClear, frontend.panel_window);
            event.xselectionclear.selection = pick_atom(in.byte());
            break;
        case 10: {
            int length = in.byte();
            int type = in.byte();
            paste_format = type & 0x40 ? 32 : type & 0x20 ? 16 : 8;
            paste_type = type & 1 ? atoms[3] : type & 2 ? XA_STRING : atoms[(type >> 2) % (ATOM_COUNT - 1)];
            paste_text.clear();
            for (int i = 0; i < length; i++) paste_text += static_cast<char>(in.byte());
            XSetSelectionOwner(test_display(), XA_PRIMARY, test_window, CurrentTime);
            XSync(test_display(), False);
            // A middle press on the display strip pastes.
            fill_common(&event, ButtonPress, frontend.panel_window);
            event.xbutton.button = Button2;
            event.xbutton.x = 150;
            event.xbutton.y = 10;
            event.xbutton.root = root;
            event.xbutton.same_screen = True;
            break;
        }
        case 11: {
            char text[PASTE_TEXT_MAX];
            int length = in.byte() % (PASTE_TEXT_MAX + 1);
            for (int i = 0; i < length; i++) text[i] = static_cast<char>(in.byte());
            type_pasted_text(text, length);
            return;
        }
        default:
            fill_common(&event, 2 + in.byte() % 34, frontend.panel_window);  // any core event type
            break;
    }
    XPutBackEvent(dpy, &event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_program_for_fuzzing();
    Display* t = test_display();
    test_window = XCreateSimpleWindow(t, DefaultRootWindow(t), 0, 0, 1, 1, 0, 0, 0);
    const char* names[ATOM_COUNT - 1] = {"PRIMARY", "CLIPBOARD", "TARGETS", "UTF8_STRING",
                                         "STRING",  "TEXT",      "INCR",    "CIPHRONA_FUZZ"};
    for (int i = 0; i < ATOM_COUNT - 1; i++) atoms[i] = XInternAtom(t, names[i], False);
    atoms[ATOM_COUNT - 1] = None;
    XSync(t, False);
    save_pristine_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    calc.pending_key = 0;
    calc.error = 0;
    calc.key_mode = 0;
    if (calc.registers_shown) toggle_register_window();
    if (calc.key_labels_shown) toggle_key_labels();
    restore_pristine_state();
    Reader in{data, size};
    while (in.more()) {
        play(in);
        int status = run_trapping_exit([] { pump(); });
        if (status != -1) {
            if (status != 0) fuzz_fail("the program exited with status %d", status);
            if (!panel_exists()) remake_windows();
            break;
        }
        check_invariants("an event");
    }
    // Outside help, the number display shows the display text itself.
    if (calc.key_mode != '?' && std::strcmp(ITEM_SLOTS[ITEM_DISPLAY].text, calc.display) != 0)
        fuzz_fail("the display shows \"%s\" but its text is \"%s\"", ITEM_SLOTS[ITEM_DISPLAY].text, calc.display);
    return 0;
}
