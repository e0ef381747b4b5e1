// Copy and paste of the number through the X selections.
//
// A copy makes the panel window the owner of PRIMARY and CLIPBOARD with the display text as
// it stands; requests are answered from that saved text. A paste asks the owner for its text
// and, when the answer comes (within PASTE_TIMEOUT_MS), types the characters of it that form
// a number in the current base through press_button, as a user function replays keys. A text that
// types nothing (no number, a malformed one, too long, no text form at all) rings the bell.
#include "frontend/selection.h"

#include "engine/calc_state.h"
#include "engine/full_precision.h"
#include "engine/number_entry.h"
#include "frontend/display_setup.h"
#include "frontend/panel_drawing.h"
#include "frontend/preferences.h"
#include "frontend/tape_window.h"
#include "frontend/wm_properties.h"

#include <X11/Xatom.h>

#include <cstring>
#include <ctime>

namespace {

struct SelectionState {
    bool owns_primary;           // we hold PRIMARY with `text`
    bool owns_clipboard;         // we hold CLIPBOARD with `text`
    char copied[TEXT_SIZE];      // the display text at the copy, without padding
    const char* offered;         // what requests are answered with: `copied`, or a text of the tape
    int offered_length;
    bool paste_pending;          // a paste request awaits its SelectionNotify
    Atom paste_target;           // UTF8_STRING first, then STRING
    Atom paste_selection;        // PRIMARY or CLIPBOARD
    Time paste_time;             // the time of the event that asked for the paste
    long long paste_requested_ms;  // when the request went out, on the monotonic clock
};

SelectionState selection;

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool owns(Atom which) {
    if (which == XA_PRIMARY) return selection.owns_primary;
    if (which == atom_of(ATOM_CLIPBOARD)) return selection.owns_clipboard;
    return false;
}

// The display text without the blanks around it.
void trimmed_display(char (&out)[TEXT_SIZE]) {
    const char* start = calc.display;
    while (*start == ' ') start++;
    std::size_t length = copy_text(out, start);
    while (length > 0 && out[length - 1] == ' ') out[--length] = '\0';
}

// The one guard: every X call whose arguments another client chose (its window, its property, its
// atoms) runs inside it, so that an X error it causes, a client gone meanwhile included, is dropped
// instead of ending the program. False when one came.
bool x_error_seen;
int note_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}

template <typename Calls>
bool guarded(Calls calls) {
    Display* dpy = frontend.connection;
    x_error_seen = false;
    XErrorHandler previous = XSetErrorHandler(note_x_error);
    calls(dpy);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return !x_error_seen;
}

void request_selection(Atom which, Time time) {
    Display* dpy = frontend.connection;
    selection.paste_pending = true;
    selection.paste_selection = which;
    selection.paste_target = atom_of(ATOM_UTF8_STRING);
    selection.paste_time = time;
    selection.paste_requested_ms = monotonic_ms();
    XConvertSelection(dpy, which, selection.paste_target, atom_of(ATOM_PASTE_PROPERTY), frontend.panel_window,
                      time);
    XFlush(dpy);
}

}  // namespace

bool offer_text(const char* text, int length, Time time) {
    Display* dpy = frontend.connection;
    Atom clipboard = atom_of(ATOM_CLIPBOARD);
    selection.offered = text;
    selection.offered_length = length;
    XSetSelectionOwner(dpy, XA_PRIMARY, frontend.panel_window, time);
    XSetSelectionOwner(dpy, clipboard, frontend.panel_window, time);
    selection.owns_primary = XGetSelectionOwner(dpy, XA_PRIMARY) == frontend.panel_window;
    selection.owns_clipboard = XGetSelectionOwner(dpy, clipboard) == frontend.panel_window;
    return selection.owns_primary || selection.owns_clipboard;
}

namespace {

// Offers selection.copied, written with the separator shown, as the display's copy: the strip is
// marked and the tape's mark goes.
void offer_copied(Time time) {
    with_separator(selection.copied);
    if (!offer_text(selection.copied, static_cast<int>(std::strlen(selection.copied)), time)) return;
    unmark_tape();
    draw_display_highlight(true);
}

}  // namespace

void copy_display(Time time) {
    trimmed_display(selection.copied);
    offer_copied(time);
}

void copy_full_precision(Time time) {
    // In the error state there is no value held but the display's "Error"; a number being typed is
    // held in the display's text until it is finished.
    if (calc.error != 0)
        trimmed_display(selection.copied);
    else
        full_precision_text(selection.copied, TEXT_SIZE, calc.new_entry ? calc.value : parse_display(),
                            current_base());
    offer_copied(time);
}

void request_paste(Time time) {
    if (!paste_accepted()) return;
    Atom which = XA_PRIMARY;
    if (XGetSelectionOwner(frontend.connection, XA_PRIMARY) == None) {
        which = atom_of(ATOM_CLIPBOARD);
        if (XGetSelectionOwner(frontend.connection, which) == None) return;
    }
    request_selection(which, time);
}

void request_clipboard_paste(Time time) {
    if (!paste_accepted()) return;
    if (XGetSelectionOwner(frontend.connection, atom_of(ATOM_CLIPBOARD)) == None) return;
    request_selection(atom_of(ATOM_CLIPBOARD), time);
}

void answer_selection_request(const XSelectionRequestEvent* request) {
    const Atom targets = atom_of(ATOM_TARGETS), utf8_string = atom_of(ATOM_UTF8_STRING), text = atom_of(ATOM_TEXT);
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = frontend.connection;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.time = request->time;
    // Clients that name no property want the reply in the target's own name.
    Atom property = request->property != None ? request->property : request->target;
    notify.property = None;

    // The requestor's window and property are its own choice, and it may be gone by now.
    guarded([&](Display* dpy) {
        if (owns(request->selection)) {
            const unsigned char* copied = reinterpret_cast<const unsigned char*>(selection.offered);
            int length = selection.offered_length;
            if (request->target == targets) {
                Atom offered[4] = {targets, utf8_string, XA_STRING, text};
                XChangeProperty(dpy, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 4);
                notify.property = property;
            } else if (request->target == utf8_string) {
                XChangeProperty(dpy, request->requestor, property, utf8_string, 8, PropModeReplace, copied, length);
                notify.property = property;
            } else if (request->target == XA_STRING || request->target == text) {
                // The display holds plain ASCII, which STRING carries as it is.
                XChangeProperty(dpy, request->requestor, property, XA_STRING, 8, PropModeReplace, copied, length);
                notify.property = property;
            }
        }
        XSendEvent(dpy, request->requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    });
}

void selection_cleared(const XSelectionClearEvent* clear) {
    if (clear->selection == XA_PRIMARY) selection.owns_primary = false;
    if (clear->selection == atom_of(ATOM_CLIPBOARD)) selection.owns_clipboard = false;
    if (selection.owns_primary || selection.owns_clipboard) return;
    if (display_highlighted()) draw_display_highlight(false);
    unmark_tape();
}

void selection_arrived(const XSelectionEvent* notify) {
    if (!selection.paste_pending || notify->requestor != frontend.panel_window ||
        notify->selection != selection.paste_selection)
        return;
    Display* dpy = frontend.connection;
    // The property is the one the owner names in its reply: an atom of its choice.
    const Atom property = notify->property;
    if (monotonic_ms() - selection.paste_requested_ms > static_cast<long long>(PASTE_TIMEOUT_MS)) {
        selection.paste_pending = false;
        if (property != None) guarded([&](Display* d) { XDeleteProperty(d, frontend.panel_window, property); });
        return;
    }
    if (property == None) {
        if (selection.paste_target == atom_of(ATOM_UTF8_STRING)) {
            // The owner has no UTF-8 form: ask for the Latin-1 one.
            selection.paste_target = XA_STRING;
            XConvertSelection(dpy, selection.paste_selection, XA_STRING, atom_of(ATOM_PASTE_PROPERTY),
                              frontend.panel_window, selection.paste_time);
            XFlush(dpy);
            return;
        }
        selection.paste_pending = false;
        XBell(dpy, 0);  // the owner has no text to give
        return;
    }
    selection.paste_pending = false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    int status = BadImplementation;  // until the reply says otherwise
    guarded([&](Display* d) {
        // One byte more than a paste may hold shows whether the text is too long.
        long longs = (PASTE_TEXT_MAX + 1 + 3) / 4;
        status = XGetWindowProperty(d, frontend.panel_window, property, 0, longs, True, AnyPropertyType, &type,
                                    &format, &items, &bytes_after, &data);
        XDeleteProperty(d, frontend.panel_window, property);
    });
    bool typed = status == Success && data != nullptr && format == 8 &&
                 (type == XA_STRING || type == atom_of(ATOM_UTF8_STRING)) && bytes_after == 0 &&
                 items <= PASTE_TEXT_MAX && type_pasted_text(reinterpret_cast<const char*>(data), static_cast<int>(items));
    if (data != nullptr) XFree(data);
    // A text that came in time and typed nothing: the display stays as it was, and the bell says so.
    if (!typed) XBell(dpy, 0);
}
