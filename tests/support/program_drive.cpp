// Driving the real program from a test's own connection.
#include "program_drive.h"
#include "window_props.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "engine/calc_state.h"
#include "frontend/layout.h"

#include <cstdio>

// Picks a keysym for the character, finds its key in the server's current map, then sends the
// presses. Nothing is pressed when the map has no such key. The events are only queued here;
// callers such as type_and_expect call XSync after the last character.
bool fake_character(Display* dpy, unsigned char c) {
    bool control = false;
    KeySym sym;
    switch (c) {
        case 8: sym = XK_BackSpace; break;
        case 13: sym = XK_Return; break;
        case 127: sym = XK_Delete; break;
        case ' ': sym = XK_space; break;
        default:
            // Backspace (8) and Return (13) lie in this range too but were taken by the cases
            // above, so they go out as their own keys. The rest map to letters: 3 becomes Control
            // with XK_a + 2, which is c.
            if (c >= 1 && c <= 26) {
                control = true;
                sym = XK_a + (c - 1);
            } else {
                sym = c;  // Latin-1 keysyms equal their character codes
            }
    }
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code == 0) return false;
    // Shift is needed only when the keysym is missing from the key's plain level and present on
    // its second. On a US map, '+' shares a key with '=' and so needs Shift, while '5' does not.
    // Only the first group is examined.
    bool shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, code, 0, 1) == sym;
    KeyCode control_code = XKeysymToKeycode(dpy, XK_Control_L);
    KeyCode shift_code = XKeysymToKeycode(dpy, XK_Shift_L);
    // The modifiers go down before the key and come up after it, in reverse order, so the key
    // event carries them and none stays held for the next character.
    if (control) XTestFakeKeyEvent(dpy, control_code, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy, shift_code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(dpy, control_code, False, CurrentTime);
    return true;
}

void send_protocol_message(Display* dpy, Window window, const char* protocol) {
    // Zeroed first, so the data words not set below go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, which is how Xlib carries 32-bit items even where
    // a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, protocol, False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XSync(dpy, False);
}

// Asks the server to translate the point instead of reading the window's own x and y, which are
// relative to its parent and would be wrong once a window manager has put the panel in a frame.
void panel_origin(Display* dpy, Window panel, int* x, int* y) {
    Window child;
    XTranslateCoordinates(dpy, panel, DefaultRootWindow(dpy), 0, 0, x, y, &child);
}

bool click_key(Display* dpy, Window panel, unsigned char key, int button) {
    int row = find_button(key);
    // Rows from FACE_ROWS on, and a character that was not found, have no keypad face to click.
    if (row < 0 || row >= FACE_ROWS) return false;
    KeyPosition at = position_of(row);
    int x0, y0;
    panel_origin(dpy, panel, &x0, &y0);
    // The upper face is the top half of the key, the lower face the bottom half: the middle of each.
    int x = KEYPAD_LEFT + KEY_PITCH_X * at.column + KEY_WIDTH / 2;
    int y = KEYPAD_TOP + KEY_PITCH_Y * at.key_row + (at.face == FACE_UPPER ? KEY_HEIGHT / 4 : 3 * KEY_HEIGHT / 4);
    // A button event happens wherever the pointer is, so the motion must come first. XTEST takes
    // root coordinates: a face centre at (32, 53) on a panel whose corner is at (100, 50) is
    // clicked at (132, 103).
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + x, y0 + y, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy, False);
    return true;
}

namespace {
// Kept outside the handler because Xlib calls it as a plain function, with no way to pass it a
// pointer of the caller's.
int focus_errors = 0;
int count_focus_error(Display*, XErrorEvent*) {
    focus_errors++;
    return 0;
}
}  // namespace

bool focus_window(Display* dpy, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable) return false;
    // Errors of earlier requests arrive now, under the previous handler, and are not counted as
    // failures of the focus request.
    XSync(dpy, False);
    focus_errors = 0;
    auto previous = XSetErrorHandler(count_focus_error);
    XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
    // Errors come back asynchronously. Waiting here makes one caused by XSetInputFocus reach the
    // counting handler before the previous one is restored; Xlib's default handler would end the
    // test process.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return focus_errors == 0;
}

void fake_key_with_modifier(Display* dpy, KeySym sym, KeySym modifier) {
    KeyCode code = XKeysymToKeycode(dpy, sym), mod = XKeysymToKeycode(dpy, modifier);
    XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
    XSync(dpy, False);
}

bool text_and_window_images(Display* dpy, Window window, const char* font_name, int x, int y,
                            const std::string& text, int rx, int ry, int rw, int rh, XImage** want, XImage** got,
                            std::string* why) {
    *want = *got = nullptr;
    XFontStruct* font = XLoadQueryFont(dpy, font_name);
    if (!font) {
        if (why) *why = std::string("no font ") + font_name;
        return false;
    }
    int screen = DefaultScreen(dpy);
    // The pixmap reaches from the window's corner to the far edge of the area, so text and area
    // keep their window coordinates and need no shifting.
    Pixmap reference = XCreatePixmap(dpy, RootWindow(dpy, screen), static_cast<unsigned>(rx + rw),
                                     static_cast<unsigned>(ry + rh), static_cast<unsigned>(DefaultDepth(dpy, screen)));
    GC gc = XCreateGC(dpy, reference, 0, nullptr);
    XSetForeground(dpy, gc, WhitePixel(dpy, screen));
    // A new pixmap's contents are undefined, and XDrawString paints only the glyphs' own pixels,
    // so the white ground has to be laid first.
    XFillRectangle(dpy, reference, gc, 0, 0, static_cast<unsigned>(rx + rw), static_cast<unsigned>(ry + rh));
    XSetForeground(dpy, gc, BlackPixel(dpy, screen));
    XSetFont(dpy, gc, font->fid);
    XDrawString(dpy, reference, gc, x, y, text.c_str(), static_cast<int>(text.size()));
    *want = XGetImage(dpy, reference, rx, ry, static_cast<unsigned>(rw), static_cast<unsigned>(rh), AllPlanes,
                      ZPixmap);
    *got = XGetImage(dpy, window, rx, ry, static_cast<unsigned>(rw), static_cast<unsigned>(rh), AllPlanes, ZPixmap);
    // The images are copies on the client's side and outlive the pixmap, the font and the graphics
    // context.
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, reference);
    XFreeFont(dpy, font);
    if (*want && *got) return true;
    if (why) *why = "cannot read the window";
    // One image may have arrived without the other; it is freed here, so after a failure both
    // pointers are null and the caller owns nothing.
    if (*want) XDestroyImage(*want);
    if (*got) XDestroyImage(*got);
    *want = *got = nullptr;
    return false;
}

bool area_shows_text(Display* dpy, Window panel, const char* font_name, int x, int y, const std::string& text,
                     int rx, int ry, int rw, int rh, std::string* why) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, panel, &attributes) || attributes.map_state != IsViewable) {
        if (why) *why = "the panel is not viewable";
        return false;  // a window that is not viewable has no pixels to read
    }
    XImage *want, *got;
    // On failure there are no images to free, and the reason is already in `why`.
    if (!text_and_window_images(dpy, panel, font_name, x, y, text, rx, ry, rw, rh, &want, &got, why)) return false;
    unsigned long white = WhitePixel(dpy, DefaultScreen(dpy));
    // The strip's own white (a palette colour, not always the screen's white pixel): its corner,
    // where no text ever reaches.
    XImage* corner = XGetImage(dpy, panel, 0, 0, 1, 1, AllPlanes, ZPixmap);
    unsigned long strip_white = corner ? XGetPixel(corner, 0, 0) : white;
    if (corner) XDestroyImage(corner);
    bool same = true;
    for (int j = 0; same && j < rh; j++)
        for (int i = 0; same && i < rw; i++) {
            // Only ink against ground is compared, each side with its own white, so the panel's
            // text may have a colour other than the reference's black.
            bool want_ink = XGetPixel(want, i, j) != white;
            bool got_ink = XGetPixel(got, i, j) != strip_white;
            if (want_ink != got_ink) {
                same = false;
                if (why) {
                    char buffer[96];
                    // The loop counts from the area's corner; adding rx and ry reports the pixel
                    // in window coordinates.
                    std::snprintf(buffer, sizeof buffer, "pixel (%d, %d) is %s on the panel", rx + i, ry + j,
                                  got_ink ? "ink" : "white");
                    *why = buffer;
                }
            }
        }
    XDestroyImage(want);
    XDestroyImage(got);
    return same;
}

bool display_shows(Display* dpy, Window panel, const std::string& text, std::string* why) {
    // The field is 32 characters of 6 pixels starting at x 105, and shorter text moves right:
    // "0.00" starts at (32 - 4) * 6 + 105 = 273 and ends at 297.
    int x = (32 - static_cast<int>(text.size())) * 6 + 105;
    return area_shows_text(dpy, panel, "fixed", x, 15, text, 0, 0, 309, 18, why);
}

bool status_item_shows(Display* dpy, Window panel, int x, const std::string& text) {
    // The area leaves 2 pixels on each side of four 6-pixel characters, 28 in all. It starts at
    // row 18, just below the rows that display_shows compares.
    return area_shows_text(dpy, panel, "6x10", x, 27, text, x - 2, 18, 28, 12);
}

::testing::AssertionResult type_and_expect(Display* dpy, Window panel, const std::string& keys,
                                           const std::string& expected, int timeout_ms) {
    // Retried because the panel may not be viewable yet, and keys sent before it has the focus
    // would go elsewhere.
    if (!wait_until([&] { return focus_window(dpy, panel); }))
        return ::testing::AssertionFailure() << "the panel cannot take the focus";
    for (unsigned char c : keys)
        if (!fake_character(dpy, c)) return ::testing::AssertionFailure() << "no key for character " << int(c);
    XSync(dpy, False);
    std::string why;
    // The keys are typed once and only the comparison repeats, while the program catches up. `why`
    // keeps the mismatch of the latest attempt for the failure message.
    if (wait_until([&] { return display_shows(dpy, panel, expected, &why); }, timeout_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after " << keys << " the display is not " << expected << ": " << why;
}

bool copied_display(Display* dpy, Window panel, std::string* text, int timeout_ms) {
    // This window is never mapped; it serves as the selection's owner and then as the requestor
    // whose property receives the converted text.
    Window mine = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    // Taken first, so that the program's owning PRIMARY again shows that this copy went through.
    XSetSelectionOwner(dpy, XA_PRIMARY, mine, CurrentTime);
    focus_window(dpy, panel);
    fake_key_with_modifier(dpy, XK_Insert, XK_Control_L);
    // The copy counts as done once the panel window itself owns PRIMARY.
    bool got = wait_until([&] { return XGetSelectionOwner(dpy, XA_PRIMARY) == panel; }, timeout_ms);
    if (got) {
        Atom property = XInternAtom(dpy, "CIPHRONA_TEST_COPY", False);
        XConvertSelection(dpy, XA_PRIMARY, XA_STRING, property, mine, CurrentTime);
        XEvent event;
        got = wait_until([&] {
            XSync(dpy, False);
            // The check does not block, so a program that never answers runs into the timeout
            // instead of hanging the test.
            return XCheckTypedWindowEvent(dpy, mine, SelectionNotify, &event) == True;
        }, timeout_ms);
        // A refused conversion also sends SelectionNotify, but with property None. The event is
        // read only when one arrived.
        got = got && event.xselection.property == property;
        if (got) {
            PropertyValue value = read_property(dpy, mine, "CIPHRONA_TEST_COPY");
            *text = value.bytes;
        }
    }
    // Destroying the window also removes its property, and gives up PRIMARY if the program never
    // took it. The text was read out before this.
    XDestroyWindow(dpy, mine);
    XSync(dpy, False);
    return got;
}

::testing::AssertionResult type_and_copy(Display* dpy, Window panel, const std::string& keys,
                                         const std::string& expected, int timeout_ms) {
    focus_window(dpy, panel);
    for (unsigned char c : keys)
        if (!fake_character(dpy, c)) return ::testing::AssertionFailure() << "no key for " << int(c);
    XSync(dpy, False);
    std::string copied;
    // Each attempt makes a whole new copy, since an earlier one may have caught the display before
    // the last keys were handled. The 3000 ms bound applies to each of the two waits inside
    // copied_display.
    if (wait_until([&] { return copied_display(dpy, panel, &copied, 3000) && copied == expected; },
                   timeout_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after \"" << keys << "\" the display copies as \"" << copied
                                         << "\", not \"" << expected << "\"";
}
