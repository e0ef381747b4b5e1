// Copy and paste of the number through the X selections.
//
// A copy makes the panel window the owner of PRIMARY and CLIPBOARD with the display text as
// it stands; requests are answered from that saved text. A paste asks the owner for its text
// and, when the answer comes (within PASTE_TIMEOUT_MS), types the characters of it that form
// a number in the current base through press_button, as a user function replays keys.
#include "frontend/selection.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstring>
#include <ctime>

namespace {

struct SelectionState {
    bool atoms_ready;            // the atoms below are interned
    Atom clipboard, targets, utf8_string, text, paste_property;
    bool owns_primary;           // we hold PRIMARY with `text`
    bool owns_clipboard;         // we hold CLIPBOARD with `text`
    char copied[TEXT_SIZE];      // the display text at the copy, without padding
    bool highlighted;            // the display is drawn inverted after a copy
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

void intern_atoms() {
    if (selection.atoms_ready) return;
    Display* dpy = frontend.connection;
    selection.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    selection.targets = XInternAtom(dpy, "TARGETS", False);
    selection.utf8_string = XInternAtom(dpy, "UTF8_STRING", False);
    selection.text = XInternAtom(dpy, "TEXT", False);
    selection.paste_property = XInternAtom(dpy, "CIPHRONA_PASTE", False);
    selection.atoms_ready = true;
}

bool owns(Atom which) {
    if (which == XA_PRIMARY) return selection.owns_primary;
    if (which == selection.clipboard) return selection.owns_clipboard;
    return false;
}

// The display text without the blanks around it.
void trimmed_display(char (&out)[TEXT_SIZE]) {
    const char* start = calc.display;
    while (*start == ' ') start++;
    std::size_t length = copy_text(out, start);
    while (length > 0 && out[length - 1] == ' ') out[--length] = '\0';
}

// A reply to a client that may already be gone must not take the program down with it.
bool reply_error;
int note_reply_error(Display*, XErrorEvent*) {
    reply_error = true;
    return 0;
}

void press_key_character(int c) {
    int row = find_button(c);
    if (row >= 0) press_button(row);
}

int max_digit() { return RADIX[calc.base & 3] - 1; }

// The digit value of a pasted character, upper-case hexadecimal letters included, or -1.
int pasted_digit(char c) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    int d = digit_value(static_cast<unsigned char>(c));
    return d >= 0 && d <= max_digit() ? d : -1;
}

}  // namespace

void copy_display(Time time) {
    intern_atoms();
    Display* dpy = frontend.connection;
    trimmed_display(selection.copied);
    XSetSelectionOwner(dpy, XA_PRIMARY, frontend.panel_window, time);
    XSetSelectionOwner(dpy, selection.clipboard, frontend.panel_window, time);
    selection.owns_primary = XGetSelectionOwner(dpy, XA_PRIMARY) == frontend.panel_window;
    selection.owns_clipboard = XGetSelectionOwner(dpy, selection.clipboard) == frontend.panel_window;
    if (selection.owns_primary || selection.owns_clipboard) draw_display_highlight(true);
}

void request_paste(Time time) {
    if (calc.pending_key != 0 || calc.key_mode == '?' || calc.error != 0) return;
    intern_atoms();
    Display* dpy = frontend.connection;
    Atom which = XA_PRIMARY;
    if (XGetSelectionOwner(dpy, XA_PRIMARY) == None) {
        which = selection.clipboard;
        if (XGetSelectionOwner(dpy, which) == None) return;
    }
    selection.paste_pending = true;
    selection.paste_selection = which;
    selection.paste_target = selection.utf8_string;
    selection.paste_time = time;
    selection.paste_requested_ms = monotonic_ms();
    XConvertSelection(dpy, which, selection.utf8_string, selection.paste_property, frontend.panel_window, time);
    XFlush(dpy);
}

void answer_selection_request(const XSelectionRequestEvent* request) {
    intern_atoms();
    Display* dpy = frontend.connection;
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = dpy;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.time = request->time;
    // Clients that name no property want the reply in the target's own name.
    Atom property = request->property != None ? request->property : request->target;
    notify.property = None;

    reply_error = false;
    XErrorHandler previous = XSetErrorHandler(note_reply_error);
    if (owns(request->selection)) {
        const unsigned char* text = reinterpret_cast<const unsigned char*>(selection.copied);
        int length = static_cast<int>(std::strlen(selection.copied));
        if (request->target == selection.targets) {
            Atom offered[4] = {selection.targets, selection.utf8_string, XA_STRING, selection.text};
            XChangeProperty(dpy, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 4);
            notify.property = property;
        } else if (request->target == selection.utf8_string) {
            XChangeProperty(dpy, request->requestor, property, selection.utf8_string, 8, PropModeReplace, text,
                            length);
            notify.property = property;
        } else if (request->target == XA_STRING || request->target == selection.text) {
            // The display holds plain ASCII, which STRING carries as it is.
            XChangeProperty(dpy, request->requestor, property, XA_STRING, 8, PropModeReplace, text, length);
            notify.property = property;
        }
    }
    XSendEvent(dpy, request->requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    XSync(dpy, False);
    XSetErrorHandler(previous);
}

void selection_cleared(const XSelectionClearEvent* clear) {
    intern_atoms();
    if (clear->selection == XA_PRIMARY) selection.owns_primary = false;
    if (clear->selection == selection.clipboard) selection.owns_clipboard = false;
    if (!selection.owns_primary && !selection.owns_clipboard && selection.highlighted)
        draw_display_highlight(false);
}

void selection_arrived(const XSelectionEvent* notify) {
    if (!selection.paste_pending || notify->requestor != frontend.panel_window ||
        notify->selection != selection.paste_selection)
        return;
    Display* dpy = frontend.connection;
    if (monotonic_ms() - selection.paste_requested_ms > static_cast<long long>(PASTE_TIMEOUT_MS)) {
        selection.paste_pending = false;
        if (notify->property != None) XDeleteProperty(dpy, frontend.panel_window, notify->property);
        return;
    }
    if (notify->property == None) {
        if (selection.paste_target == selection.utf8_string) {
            // The owner has no UTF-8 form: ask for the Latin-1 one.
            selection.paste_target = XA_STRING;
            XConvertSelection(dpy, selection.paste_selection, XA_STRING, selection.paste_property,
                              frontend.panel_window, selection.paste_time);
            XFlush(dpy);
            return;
        }
        selection.paste_pending = false;
        return;
    }
    selection.paste_pending = false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    // One byte more than a paste may hold shows whether the text is too long.
    long longs = (PASTE_TEXT_MAX + 1 + 3) / 4;
    int status = XGetWindowProperty(dpy, frontend.panel_window, notify->property, 0, longs, True, AnyPropertyType,
                                    &type, &format, &items, &bytes_after, &data);
    XDeleteProperty(dpy, frontend.panel_window, notify->property);
    if (status == Success && data != nullptr && format == 8 &&
        (type == XA_STRING || type == selection.utf8_string) && bytes_after == 0 && items <= PASTE_TEXT_MAX)
        type_pasted_text(reinterpret_cast<const char*>(data), static_cast<int>(items));
    if (data != nullptr) XFree(data);
}

void type_pasted_text(const char* text, int length) {
    if (length < 0 || length > PASTE_TEXT_MAX) return;
    if (calc.pending_key != 0 || calc.key_mode == '?' || calc.error != 0) return;

    // Pick out the number: mantissa digits with one point, then an exponent, and the signs.
    char mantissa[PASTE_TEXT_MAX + 1];
    char exponent[PASTE_TEXT_MAX + 1];
    int mantissa_length = 0, exponent_length = 0;
    bool negative = false, point = false, in_exponent = false, exponent_negative = false;
    for (int i = 0; i < length; i++) {
        char c = text[i];
        char next = i + 1 < length ? text[i + 1] : '\0';
        bool sign_follows = next == '+' || next == '-';
        if (!in_exponent) {
            // In hexadecimal e is a digit: it starts an exponent only with a sign after it.
            bool marks_exponent = (c == 'e' || c == 'E') && mantissa_length > 0 &&
                                  (sign_follows || (calc.base != BASE_HEX && pasted_digit(next) >= 0));
            if (marks_exponent) {
                in_exponent = true;
                if (sign_follows) {
                    exponent_negative = next == '-';
                    i++;
                }
            } else if (pasted_digit(c) >= 0) {
                mantissa[mantissa_length++] = DIGITS[pasted_digit(c)];
            } else if (c == '.' && !point) {
                point = true;
                mantissa[mantissa_length++] = '.';
            } else if (c == '-' && mantissa_length == 0) {
                negative = true;
            }
        } else if (pasted_digit(c) >= 0) {
            exponent[exponent_length++] = DIGITS[pasted_digit(c)];
        }
    }
    bool has_digit = false;
    for (int i = 0; i < mantissa_length; i++) has_digit = has_digit || mantissa[i] != '.';
    if (!has_digit) return;

    for (int i = 0; i < mantissa_length; i++) press_key_character(mantissa[i]);
    if (in_exponent) {
        press_key_character('E');
        for (int i = 0; i < exponent_length; i++) press_key_character(exponent[i]);
        // CHS during exponent entry turns the exponent's sign and finishes the entry; a
        // positive exponent is finished by ABS, which leaves the positive value as it is.
        press_key_character(exponent_negative ? 'C' : 'U');
    }
    if (negative) press_key_character('C');
}

bool display_strip_press(const XButtonEvent* press) {
    if (press->button != Button1 && press->button != Button2) return false;
    if (calc.key_mode == '?' || input.held_button != 0) return false;
    if (press->y < 0 || press->y >= DISPLAY_STRIP_HEIGHT || press->x < 0 || press->x >= PANEL_WIDTH) return false;
    if (press->button == Button1)
        copy_display(press->time);
    else
        request_paste(press->time);
    return true;
}

bool selection_key(const XKeyEvent* key, KeySym keysym) {
    if (keysym != XK_Insert && keysym != XK_KP_Insert) return false;
    if (key->state & ControlMask) {
        copy_display(key->time);
        return true;
    }
    if (key->state & ShiftMask) {
        request_paste(key->time);
        return true;
    }
    return false;
}

bool display_highlighted() { return selection.highlighted; }

void draw_display_highlight(bool on) {
    selection.highlighted = on;
    const DisplayItemSlot& slot = ITEM_SLOTS[ITEM_DISPLAY];
    int length = static_cast<int>(std::strlen(slot.text));
    if (length == 0) return;
    XFontStruct* font = frontend.fonts[FONT_NORMAL];
    int ascent = font != nullptr ? font->ascent : 10, descent = font != nullptr ? font->descent : 3;
    int x = (32 - length) * frontend.display_char_width + 105;
    int top = slot.y - ascent - 1;
    if (top < 0) top = 0;
    int bottom = slot.y + descent + 1;
    if (bottom > DISPLAY_STRIP_HEIGHT) bottom = DISPLAY_STRIP_HEIGHT;
    fill_box(x - 2, top, length * frontend.display_char_width + 4, bottom - top, on ? PAL_BLACK : PAL_WHITE);
    draw_text(x, slot.y, WIN_PANEL, slot.font, on ? PAL_WHITE : PAL_BLACK, slot.text);
}
