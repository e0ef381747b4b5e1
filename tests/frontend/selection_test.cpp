// Copy and paste of the number through PRIMARY and CLIPBOARD, with the test as the other client.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/panel_drawing.h"
#include "frontend/selection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The test's own client window, which asks for and offers selections.
struct Peer {
    Window window = None;
    Atom clipboard, targets, utf8, text, property, unknown;
    std::string offered;       // what the peer's own selection holds
    bool answer = true;        // whether the peer answers requests at all
    bool offers_utf8 = true;   // whether the peer offers UTF8_STRING besides STRING
    int xkb_event = -1;        // the event type of XKB's notices, its bell notices selected
};
Peer peer;

void start() {
    app_start();
    Display* dpy = test_display();
    peer.window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    peer.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    peer.targets = XInternAtom(dpy, "TARGETS", False);
    peer.utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    peer.text = XInternAtom(dpy, "TEXT", False);
    peer.property = XInternAtom(dpy, "PEER_PROPERTY", False);
    peer.unknown = XInternAtom(dpy, "image/png", False);
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy, &opcode, &peer.xkb_event, &error, &major, &minor))
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(dpy, False);
}

// Answer the program's requests for the peer's selection.
void serve_requests() {
    Display* dpy = test_display();
    XSync(dpy, False);
    XEvent event;
    while (XCheckTypedWindowEvent(dpy, peer.window, SelectionRequest, &event)) {
        if (!peer.answer) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        Atom property = None;
        if ((request.target == peer.utf8 && peer.offers_utf8) || request.target == XA_STRING) {
            XChangeProperty(dpy, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(peer.offered.data()),
                            static_cast<int>(peer.offered.size()));
            property = request.property;
        }
        send_selection_notify(dpy, request, property);
    }
    XSync(dpy, False);
}

// Let the program and the peer exchange events until both are quiet (bounded).
void exchange() {
    for (int i = 0; i < 8; i++) {
        app_pump();
        serve_requests();
    }
    app_pump();
}

// Ask the program's selection for a target, as another client does; `got` is false without a reply.
struct Reply {
    bool got = false;
    Atom property = None;
    Atom type = None;
    int format = 0;
    std::string data;
    std::vector<Atom> atoms;
};

Reply ask(Atom selection, Atom target) {
    Display* dpy = test_display();
    XConvertSelection(dpy, selection, target, peer.property, peer.window, CurrentTime);
    XSync(dpy, False);
    Reply reply;
    XEvent event;
    for (int i = 0; i < 20 && !reply.got; i++) {
        app_pump();
        if (XCheckTypedWindowEvent(dpy, peer.window, SelectionNotify, &event)) reply.got = true;
    }
    if (!reply.got) return reply;
    reply.property = event.xselection.property;
    if (reply.property == None) return reply;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, peer.window, reply.property, 0, 1024, True, AnyPropertyType, &reply.type,
                       &reply.format, &items, &after, &data);
    if (data != nullptr) {
        if (reply.format == 8) reply.data.assign(reinterpret_cast<char*>(data), items);
        if (reply.format == 32)
            for (unsigned long i = 0; i < items; i++) reply.atoms.push_back(reinterpret_cast<Atom*>(data)[i]);
        XFree(data);
    }
    return reply;
}

void peer_owns(Atom selection, const std::string& text) {
    peer.offered = text;
    XSetSelectionOwner(test_display(), selection, peer.window, CurrentTime);
    XSync(test_display(), False);
    app_pump();
}

void set_base(int base) {
    const char keys[4] = {'B', 'O', 'D', 'H'};
    press_keys(std::string(1, keys[base]));
}

constexpr int STRIP_X = 200, STRIP_Y = 15;

// Insert typed with a modifier held, through XTEST, with the pointer on the keypad.
void insert_with(KeySym modifier) {
    Display* dpy = test_display();
    move_pointer(150, 200);
    KeyCode held = XKeysymToKeycode(dpy, modifier), insert = XKeysymToKeycode(dpy, XK_Insert);
    XTestFakeKeyEvent(dpy, held, True, CurrentTime);
    XTestFakeKeyEvent(dpy, insert, True, CurrentTime);
    XTestFakeKeyEvent(dpy, insert, False, CurrentTime);
    XTestFakeKeyEvent(dpy, held, False, CurrentTime);
    exchange();
}

// The bells the program rang since the last call, as the server reports them to the test's connection
// (the XKB bell notices start() selects). Every request the program made is through the server
// before the count is taken.
int bells_rung() {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    XSync(dpy, False);
    int bells = 0;
    XEvent event;
    while (XCheckTypedEvent(dpy, peer.xkb_event, &event))
        bells += reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify;
    return bells;
}

}  // namespace

TEST(Copy, DisplayTextGoesToPrimaryAndClipboardInEveryBase) {
    start();
    struct Row {
        int base;
        const char* keys;
        const char* expected;
    };
    const Row rows[] = {
        {BASE_DEC, "2+3=", "5.00"},
        {BASE_DEC, "12", "12"},
        {BASE_HEX, "255", "ff.00"},
        {BASE_BIN, "5", "101.00"},
        {BASE_OCT, "8", "10.00"},
        {BASE_DEC, "5/0=", "div: OVERFLOW error"},
    };
    for (const Row& row : rows) {
        reset_calculator();
        press_keys(row.keys);
        if (row.base != BASE_DEC) set_base(row.base);
        click_at(STRIP_X, STRIP_Y, 1);
        for (Atom selection : {static_cast<Atom>(XA_PRIMARY), peer.clipboard}) {
            EXPECT_EQ(XGetSelectionOwner(test_display(), selection), frontend.panel_window) << row.keys;
            for (Atom target : {peer.utf8, static_cast<Atom>(XA_STRING), peer.text}) {
                Reply reply = ask(selection, target);
                ASSERT_TRUE(reply.got) << row.keys;
                EXPECT_EQ(reply.data, row.expected) << row.keys << " target " << target;
                EXPECT_EQ(reply.format, 8) << row.keys;
            }
        }
        EXPECT_TRUE(display_highlighted()) << row.keys;
    }
}

TEST(Copy, StripIsInvertedUntilTheDisplayChanges) {
    start();
    press_keys("7");
    // The pixel under the 7 (the last character cell, ending at x = 297) turns black on a copy.
    int x = 297 - 3, y = 5;
    unsigned long white = frontend.palette_pixels[PAL_WHITE];
    unsigned long black = frontend.palette_pixels[PAL_BLACK];
    ASSERT_EQ(panel_pixel(x - 5, y), white);
    click_at(STRIP_X, STRIP_Y, 1);
    EXPECT_EQ(panel_pixel(x - 5, y), black);
    press_keys(std::string(1, CTRL_L));  // a repaint keeps the mark
    EXPECT_EQ(panel_pixel(x - 5, y), black);
    press_keys("8");
    EXPECT_FALSE(display_highlighted());
    EXPECT_EQ(panel_pixel(x - 10, y), white);
    EXPECT_EQ(panel_pixel(x - 5, y), white);
}

TEST(Copy, CtrlInsertCopiesWithoutPressingAKey) {
    start();
    press_keys("42");
    insert_with(XK_Control_L);
    EXPECT_STREQ(calc.display, "42");
    Reply reply = ask(XA_PRIMARY, peer.utf8);
    ASSERT_TRUE(reply.got);
    EXPECT_EQ(reply.data, "42");
}

TEST(Copy, TargetsListedAndUnknownTargetRefused) {
    start();
    press_keys("3");
    click_at(STRIP_X, STRIP_Y, 1);
    Reply targets = ask(XA_PRIMARY, peer.targets);
    ASSERT_TRUE(targets.got);
    EXPECT_EQ(targets.type, static_cast<Atom>(XA_ATOM));
    std::vector<Atom> expected = {peer.targets, peer.utf8, XA_STRING, peer.text};
    EXPECT_EQ(targets.atoms, expected);
    Reply refused = ask(XA_PRIMARY, peer.unknown);
    ASSERT_TRUE(refused.got);
    EXPECT_EQ(refused.property, static_cast<Atom>(None));
}

TEST(Copy, OwnerGivesUpWhenAnotherClientTakesTheSelection) {
    start();
    press_keys("9");
    click_at(STRIP_X, STRIP_Y, 1);
    ASSERT_TRUE(display_highlighted());
    peer_owns(XA_PRIMARY, "1");
    EXPECT_TRUE(display_highlighted());  // still the owner of CLIPBOARD
    peer_owns(peer.clipboard, "1");
    EXPECT_FALSE(display_highlighted());
    // A request that still reaches the program is refused.
    XSelectionRequestEvent request{};
    request.type = SelectionRequest;
    request.owner = frontend.panel_window;
    request.requestor = peer.window;
    request.selection = XA_PRIMARY;
    request.target = peer.utf8;
    request.property = peer.property;
    answer_selection_request(&request);
    XEvent event;
    XSync(test_display(), False);
    ASSERT_TRUE(XCheckTypedWindowEvent(test_display(), peer.window, SelectionNotify, &event));
    EXPECT_EQ(event.xselection.property, static_cast<Atom>(None));
}

TEST(Copy, RequestFromAVanishedClientDoesNotEndTheProgram) {
    start();
    press_keys("4");
    click_at(STRIP_X, STRIP_Y, 1);
    XSelectionRequestEvent request{};
    request.type = SelectionRequest;
    request.requestor = 0x1fffffff;  // no such window
    request.selection = XA_PRIMARY;
    request.target = peer.utf8;
    request.property = peer.property;
    answer_selection_request(&request);
    press_keys("5");
    EXPECT_STREQ(calc.display, "45");
}

TEST(Paste, NumbersOfTheCurrentBaseAreTyped) {
    start();
    struct Row {
        int base;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {BASE_DEC, "42", "42"},
        {BASE_DEC, "  1,234.5 EUR\n", "1234.5"},
        {BASE_DEC, "1e+5", "100000.00"},
        {BASE_DEC, "1E5", "100000.00"},
        {BASE_DEC, "-2.5e-3", "-2.50e-03"},
        {BASE_DEC, "-7", "-7.00"},
        {BASE_DEC, "-1e+2", "-100.00"},
        {BASE_DEC, "abc", "0.00"},
        {BASE_DEC, "", "0.00"},
        {BASE_HEX, "ff", "ff"},
        {BASE_HEX, "0xFF", "0ff"},
        {BASE_HEX, "1e+2", "100.00"},
        {BASE_HEX, "1e2", "1e2"},
        {BASE_BIN, "10201", "1001"},
        {BASE_OCT, "789", "7"},
        {BASE_DEC, "1234567890123456", "123456789012"},
        // A lone comma is the point; with a point, or more than one, commas group the digits.
        {BASE_DEC, "3,5", "3.5"},
        {BASE_DEC, "-0,25", "-0.25"},
        {BASE_DEC, "1,234,567", "1234567"},
        {BASE_DEC, "1,234.5", "1234.5"},
        {BASE_HEX, "f,8", "f.8"},
    };
    for (const Row& row : rows) {
        reset_calculator();
        if (row.base != BASE_DEC) set_base(row.base);
        peer_owns(XA_PRIMARY, row.text);
        click_at(STRIP_X, STRIP_Y, 2);
        exchange();
        EXPECT_STREQ(calc.display, row.expected) << "pasted: " << row.text;
        EXPECT_EQ(calc.pending_key, 0) << "pasted: " << row.text;
    }
}

// Texts other programs put on the clipboard: minus signs of Unicode, in the UTF-8 form and in the
// STRING form of an owner that puts its UTF-8 bytes there; numbers written with grouping and a
// decimal comma, or inside words. Each types its number and rings no bell.
TEST(Paste, WrittenNumbersAndOtherMinusSigns) {
    start();
    struct Row {
        int base;
        const char* text;
        bool utf8;  // offered as UTF8_STRING, else only as STRING
        const char* expected;
    };
    const Row rows[] = {
        {BASE_DEC, "\xe2\x88\x92" "2.5", true, "-2.50"},           // U+2212 MINUS SIGN
        {BASE_DEC, "\xe2\x88\x92" "2.5", false, "-2.50"},
        {BASE_DEC, "\xef\xb9\xa3" "7", true, "-7.00"},             // U+FE63 SMALL HYPHEN-MINUS
        {BASE_DEC, "\xef\xbc\x8d" "7", false, "-7.00"},            // U+FF0D FULLWIDTH HYPHEN-MINUS
        {BASE_DEC, "1e" "\xe2\x88\x92" "3", true, "1.00e-03"},
        {BASE_DEC, "\xe2\x88\x92" "1,5", true, "-1.50"},
        {BASE_HEX, "\xe2\x88\x92" "ff", true, "-ff.00"},
        {BASE_DEC, "\xe2\x80\x93" "4", true, "4"},                 // an en dash is no minus
        {BASE_DEC, "3,5", true, "3.5"},
        {BASE_DEC, "1,234.5", true, "1234.5"},
        {BASE_DEC, "12 345,67", true, "12345.67"},
        {BASE_DEC, "OS: Mint 17.2", true, "17.2"},
        {BASE_DEC, "3.", true, "3."},
    };
    for (const Row& row : rows) {
        reset_calculator();
        if (row.base != BASE_DEC) set_base(row.base);
        peer.offers_utf8 = row.utf8;
        peer_owns(XA_PRIMARY, row.text);
        click_at(STRIP_X, STRIP_Y, 2);
        exchange();
        EXPECT_STREQ(calc.display, row.expected) << "pasted: " << row.text << (row.utf8 ? "" : " as STRING");
        EXPECT_EQ(bells_rung(), 0) << "pasted: " << row.text;
    }
    peer.offers_utf8 = true;
}

// A text that holds no well-formed number (a second point in one run of digits, points and grouping
// commas, as in an address, a version or a date; no digit at all; too long) types nothing: the
// display and the calculation waiting for its operand stay as they were, and the bell rings once.
TEST(Paste, TextsWithNoWellFormedNumberRingTheBell) {
    start();
    struct Row {
        int base;
        std::string text;
    };
    const Row rows[] = {
        {BASE_DEC, "192.168.1.1"},
        {BASE_DEC, "1.2.3"},
        {BASE_DEC, "3.1.4"},
        {BASE_DEC, "version 2.0.1 released"},
        {BASE_DEC, "12.03.2024"},
        {BASE_DEC, "1..5"},
        {BASE_DEC, "-1.2.3"},
        {BASE_DEC, "1,234.567.8"},
        {BASE_DEC, "10.0.0.1/24"},
        {BASE_HEX, "c0.a8.1.1"},
        {BASE_HEX, "192.168.1.1"},
        {BASE_BIN, "192.168.1.1"},
        {BASE_OCT, "1.2.3"},
        {BASE_DEC, "abc"},
        {BASE_DEC, "\xe2\x88\x92"},
        {BASE_DEC, std::string(100, '1')},
    };
    for (const Row& row : rows) {
        reset_calculator();
        if (row.base != BASE_DEC) set_base(row.base);
        press_keys("1+");
        const std::string shown = calc.display;
        peer_owns(XA_PRIMARY, row.text);
        click_at(STRIP_X, STRIP_Y, 2);
        exchange();
        EXPECT_EQ(std::string(calc.display), shown) << "pasted: " << row.text;
        EXPECT_EQ(bells_rung(), 1) << "pasted: " << row.text;
        press_keys("1=");
        EXPECT_EQ(calc.value, 2.0) << "pasted: " << row.text;
    }
}

TEST(Paste, ShiftInsertPastesFromClipboardWhenPrimaryHasNoOwner) {
    start();
    XSetSelectionOwner(test_display(), XA_PRIMARY, None, CurrentTime);
    peer_owns(peer.clipboard, "77");
    insert_with(XK_Shift_L);
    EXPECT_STREQ(calc.display, "77");
}

// Control+V pastes CLIPBOARD, whoever holds PRIMARY (here a client that never answers); Control+C
// stays COS.
TEST(Paste, ControlVPastesTheClipboard) {
    start();
    Display* dpy = test_display();
    Window silent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XSetSelectionOwner(dpy, XA_PRIMARY, silent, CurrentTime);
    peer_owns(peer.clipboard, "3,25");
    move_pointer(150, 200);
    type_keys("\x16");
    exchange();
    EXPECT_STREQ(calc.display, "3.25");
    reset_calculator();
    type_keys(std::string("0") + static_cast<char>(CTRL_C));
    EXPECT_STREQ(calc.display, "1.00");
}

TEST(Paste, RefusedTextsChangeNothing) {
    start();
    // More than 64 characters: refused whole.
    peer_owns(XA_PRIMARY, std::string(100, '1'));
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_STREQ(calc.display, "0.00");
    // No owner at all.
    XSetSelectionOwner(test_display(), XA_PRIMARY, None, CurrentTime);
    XSetSelectionOwner(test_display(), peer.clipboard, None, CurrentTime);
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_STREQ(calc.display, "0.00");
    // A two-key operation waiting for its digit does not take pasted keys.
    peer_owns(XA_PRIMARY, "5");
    press_keys("s");
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(calc.registers[5], 0.0);
    press_keys("1");
    // In help mode the click ends help mode and pastes nothing.
    calc.help_count = 0;  // no help file: "?" shows its message at once
    press_keys("?");
    ASSERT_EQ(calc.key_mode, '?');
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_NE(calc.key_mode, '?');
    EXPECT_STRNE(calc.display, "5");
}

TEST(Paste, LateReplyIsDropped) {
    start();
    peer.answer = false;
    peer_owns(XA_PRIMARY, "99");
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();  // the request reaches the peer, which keeps it unanswered
    usleep(1200 * 1000);  // beyond the program's patience
    peer.answer = true;
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = frontend.panel_window;
    notify.selection = XA_PRIMARY;
    notify.target = peer.utf8;
    notify.property = XInternAtom(test_display(), "CIPHRONA_PASTE", False);
    XChangeProperty(test_display(), frontend.panel_window, notify.property, peer.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("99"), 2);
    XSendEvent(test_display(), frontend.panel_window, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    exchange();
    EXPECT_STREQ(calc.display, "0.00");
}

TEST(Paste, StringWhenTheOwnerHasNoUtf8Form) {
    start();
    peer.offers_utf8 = false;
    peer_owns(XA_PRIMARY, "-12.5");
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_STREQ(calc.display, "-12.50");
    peer.offers_utf8 = true;
}

TEST(Paste, NothingInTheErrorState) {
    start();
    press_keys("1/0=");
    ASSERT_NE(calc.error, 0);
    const std::string shown = calc.display;
    peer_owns(XA_PRIMARY, "5");
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_EQ(std::string(calc.display), shown);
    EXPECT_NE(calc.error, 0);
    // clr ends the error state; a paste then types its number
    press_keys("\x7f");
    click_at(STRIP_X, STRIP_Y, 2);
    exchange();
    EXPECT_STREQ(calc.display, "5");
}

namespace {

std::vector<unsigned long> panel_pixels() {
    XImage* image = grab_panel();
    std::vector<unsigned long> pixels;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

}  // namespace

// While a help text covers the panel nothing of the copy mark is drawn, whoever takes the selections;
// Ctrl+Insert and Shift+Insert end help as any key does, and copy and paste nothing.
TEST(Copy, NoCopyMarkOverAHelpText) {
    start();
    const int help_count = calc.help_count;
    calc.help_count = 0;  // no help file: "?" shows its message at once
    struct Row {
        const char* what;
        bool copied;      // the number was copied before "?"
        KeySym modifier;  // held with Insert over the help text; NoSymbol: another client takes both selections
        bool help_left;   // the help text is still shown afterwards
    };
    const Row rows[] = {
        {"another client takes both selections", true, NoSymbol, true},
        {"Ctrl+Insert after a copy", true, XK_Control_L, false},
        {"Ctrl+Insert", false, XK_Control_L, false},
        {"Shift+Insert", false, XK_Shift_L, false},
    };
    for (const Row& row : rows) {
        reset_calculator();
        peer_owns(XA_PRIMARY, "77");
        peer_owns(peer.clipboard, "77");
        press_keys("42");
        if (row.copied) click_at(STRIP_X, STRIP_Y, 1);
        ASSERT_EQ(display_highlighted(), row.copied) << row.what;
        press_keys("?");
        ASSERT_EQ(calc.key_mode, '?') << row.what;
        const std::vector<unsigned long> help_text = panel_pixels();
        if (row.modifier == NoSymbol) {
            peer_owns(XA_PRIMARY, "1");
            peer_owns(peer.clipboard, "1");
            EXPECT_FALSE(display_highlighted()) << row.what;
        } else {
            insert_with(row.modifier);
        }
        EXPECT_EQ(calc.key_mode == '?', row.help_left) << row.what;
        if (row.help_left) {
            EXPECT_TRUE(panel_pixels() == help_text) << row.what << ": the help text was drawn over";
        }
        // Ending help shows the number as any key does then; nothing was pasted into it.
        EXPECT_STREQ(calc.display, row.help_left ? "42" : "42.00") << row.what;
        EXPECT_EQ(calc.pending_key, row.help_left ? '?' : 0) << row.what;
        if (row.modifier != NoSymbol) {
            // Nothing copied: the peer still holds what it had, unless the program held it before.
            Window expected_owner = row.copied ? frontend.panel_window : peer.window;
            EXPECT_EQ(XGetSelectionOwner(test_display(), XA_PRIMARY), expected_owner) << row.what;
            EXPECT_FALSE(display_highlighted()) << row.what << ": the text changed, or nothing was copied";
        }
    }
    calc.help_count = help_count;
    reset_calculator();
}
