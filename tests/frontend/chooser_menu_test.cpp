// The digit chooser, driven by real pointer events: a right press on a key that needs a digit opens
// the menu at the pointer, the release picks the digit or nothing.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/digit_chooser.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/panel_drawing.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int TIMEOUT_MS = 5000;
constexpr const char* MENU_NAME = "ciphrona digits";

// Panel positions of the lower faces that open a menu.
struct Spot {
    int x, y;
};
constexpr Spot CON_FACE = {32, 80}, FUN_FACE = {277, 80}, STO_FACE = {32, 135}, RCL_FACE = {81, 135};

// What the second user saw of the menu.
struct MenuSeen {
    bool shown = false;
    WindowPlace place;
    int row_height = 0;
    bool pointer_on_title = false;
    bool title_at_bottom = false;  // the entries lie above the title
    bool highlighted = false;  // the entry moved to was highlighted before the release
    std::vector<int> ink_ends;  // rightmost ink of the title and the ten entries, from the left edge
};

using Act = std::function<void(Display*, MenuSeen&)>;

void start() {
    XInitThreads();
    app_start();
    move_pointer(150, 15);
}

void motion_to(Display* d, int root_x, int root_y) {
    XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
    XSync(d, False);
}

// Row of the menu window, from the top, that shows the entry of `digit`: the title row is first,
// or last when the menu opened upwards.
int entry_row(const MenuSeen& seen, int digit) { return seen.title_at_bottom ? MENU_ROWS - 2 - digit : digit + 1; }

// Root position of the middle of the entry of digit `digit`.
void entry_spot(const MenuSeen& seen, int digit, int* root_x, int* root_y) {
    *root_x = seen.place.x + 20;
    *root_y = seen.place.y + entry_row(seen, digit) * seen.row_height + seen.row_height / 2;
}

unsigned long menu_pixel(Display* d, const MenuSeen& seen, int x, int y) {
    XImage* image = XGetImage(d, seen.place.window, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

bool wait_for_entry_pixel(Display* d, const MenuSeen& seen, int digit, unsigned long pixel) {
    for (int waited = 0; waited <= TIMEOUT_MS; waited += 5) {
        if (menu_pixel(d, seen, 2, entry_row(seen, digit) * seen.row_height + 2) == pixel) return true;
        usleep(5000);
    }
    return false;
}

void read_ink(Display* d, MenuSeen& seen) {
    // the menu paints on its exposure: wait for the title row's line before reading
    for (int waited = 0; waited <= TIMEOUT_MS; waited += 5) {
        if (menu_pixel(d, seen, 1, seen.row_height - 1) == slot_pixel(PAL_BLACK)) break;
        usleep(5000);
    }
    XImage* image = XGetImage(d, seen.place.window, 0, 0, static_cast<unsigned>(seen.place.width),
                              static_cast<unsigned>(seen.place.height), AllPlanes, ZPixmap);
    for (int r = 0; r < MENU_ROWS; r++) {
        int top = r * seen.row_height, end = -1;
        unsigned long background = XGetPixel(image, 0, top + 1);
        for (int y = top + 1; y < top + seen.row_height - 1; y++)
            for (int x = 0; x < seen.place.width; x++)
                if (XGetPixel(image, x, y) != background && x > end) end = x;
        seen.ink_ends.push_back(end);
    }
    XDestroyImage(image);
}

// Right press on a panel position; a second user, on a thread and a connection of its own, waits for
// the menu, does `act` and releases the button. The test's thread meanwhile runs the program's event
// handling, in which the chooser waits for that release.
MenuSeen right_press(Spot spot, const Act& act) {
    move_pointer(spot.x, spot.y);
    MenuSeen seen;
    std::thread user([&seen, &act] {
        Display* d = open_test_connection();
        seen.shown = wait_for_named_window(d, MENU_NAME, TIMEOUT_MS, &seen.place);
        if (seen.shown) {
            seen.row_height = seen.place.height / MENU_ROWS;
            Window root, child;
            int root_x = 0, root_y = 0, x, y;
            unsigned mask;
            XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &x, &y, &mask);
            int pointer_row = root_y >= seen.place.y ? (root_y - seen.place.y) / seen.row_height : -1;
            seen.title_at_bottom = pointer_row == MENU_ROWS - 1;
            seen.pointer_on_title = root_x >= seen.place.x && root_x < seen.place.x + seen.place.width &&
                                    (pointer_row == 0 || seen.title_at_bottom);
            act(d, seen);
        }
        XTestFakeButtonEvent(d, 3, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    });
    button_event(3, true);
    user.join();
    app_pump();
    return seen;
}

Act choose(int digit) {
    return [digit](Display* d, MenuSeen& seen) {
        int x, y;
        entry_spot(seen, digit, &x, &y);
        motion_to(d, x, y);
        seen.highlighted = wait_for_entry_pixel(d, seen, digit, slot_pixel(PAL_BLACK));
    };
}

// Types `text` as real key presses on the second user's connection, with Shift where a character
// needs it.
void type_on(Display* d, const std::string& text) {
    KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (unsigned char c : text) {
        KeySym sym = c;  // Latin-1 keysyms equal their character codes
        KeyCode code = XKeysymToKeycode(d, sym);
        bool with_shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
        if (with_shift) XTestFakeKeyEvent(d, shift, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (with_shift) XTestFakeKeyEvent(d, shift, False, CurrentTime);
    }
    XSync(d, False);
}

// Number of keypad pixels (below the display strip) that differ between two grabs of the panel.
int keypad_differences(XImage* a, XImage* b) {
    int differences = 0;
    for (int y = DISPLAY_STRIP_HEIGHT + 1; y < PANEL_HEIGHT; y++)
        for (int x = 0; x < PANEL_WIDTH; x++)
            if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) differences++;
    return differences;
}

int text_width(const char* text) {
    return XTextWidth(frontend.fonts[FONT_NORMAL], text, static_cast<int>(std::strlen(text)));
}

// The ink of a text drawn from x = 6 ends within its advance width.
void expect_ink(const MenuSeen& seen, int r, const char* text) {
    ASSERT_EQ(seen.ink_ends.size(), static_cast<size_t>(MENU_ROWS));
    int expected = 6 + text_width(text) - 1;
    EXPECT_LE(seen.ink_ends[r], expected) << "row " << r << " should show \"" << text << "\"";
    EXPECT_GE(seen.ink_ends[r], expected - 2) << "row " << r << " should show \"" << text << "\"";
}

}  // namespace

TEST(ChooserMenu, ReleaseOnAnEntryCompletesTheOperation) {
    start();
    struct Row {
        const char* name;
        Spot face;
        int digit;
        double register3;  // before
        double value;      // after
        double register3_after;
    };
    const Row rows[] = {
        {"STO 3", STO_FACE, 3, 0, 7, 7},
        {"STO 0", STO_FACE, 0, 0, 7, 0},
        {"RCL 3", RCL_FACE, 3, 2.5, 2.5, 2.5},
        {"CON 9", CON_FACE, 9, 0, 0.061, 0},
    };
    for (const Row& row : rows) {
        reset_calculator();
        calc.registers[3] = row.register3;
        move_pointer(150, 15);
        type_keys("7");
        XImage* before = grab_panel();
        MenuSeen seen = right_press(row.face, choose(row.digit));
        ASSERT_TRUE(seen.shown) << row.name;
        EXPECT_TRUE(seen.pointer_on_title) << row.name;
        EXPECT_TRUE(seen.highlighted) << row.name;
        EXPECT_DOUBLE_EQ(calc.value, row.value) << row.name;
        EXPECT_DOUBLE_EQ(calc.registers[3], row.register3_after) << row.name;
        if (row.digit == 0) {
            EXPECT_DOUBLE_EQ(calc.registers[0], 7) << row.name;
        }
        // the release that closed the menu pressed nothing more
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        EXPECT_EQ(input.held_button, 0) << row.name;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "") << row.name;
        EXPECT_FALSE(menu_mapped()) << row.name;
        // the panel is whole again where the menu lay, the pressed key back to normal
        XImage* after = grab_panel();
        EXPECT_EQ(keypad_differences(before, after), 0) << row.name;
        XDestroyImage(before);
        XDestroyImage(after);
    }
}

TEST(ChooserMenu, NoChoiceLeavesTheKeyToItsRelease) {
    start();
    struct Row {
        const char* name;
        Act act;
    };
    const Row rows[] = {
        {"release on the title without moving", [](Display*, MenuSeen&) {}},
        {"release on the panel away from the menu",
         [](Display* d, MenuSeen&) {
             Window child;
             int x = 0, y = 0;
             XTranslateCoordinates(d, frontend.panel_window, DefaultRootWindow(d), 250, 360, &x, &y, &child);
             motion_to(d, x, y);
         }},
        {"release outside every window", [](Display* d, MenuSeen&) { motion_to(d, 700, 550); }},
        {"over an entry, then away",
         [](Display* d, MenuSeen& seen) {
             choose(5)(d, seen);
             motion_to(d, 700, 550);
             seen.highlighted = seen.highlighted && wait_for_entry_pixel(d, seen, 5, slot_pixel(PAL_WHITE));
         }},
        {"over the title again",
         [](Display* d, MenuSeen& seen) {
             choose(2)(d, seen);
             motion_to(d, seen.place.x + 20, seen.place.y + seen.row_height / 2);
             seen.highlighted = seen.highlighted && wait_for_entry_pixel(d, seen, 2, slot_pixel(PAL_WHITE));
         }},
    };
    for (const Row& row : rows) {
        reset_calculator();
        move_pointer(150, 15);
        type_keys("4");
        MenuSeen seen = right_press(STO_FACE, row.act);
        ASSERT_TRUE(seen.shown) << row.name;
        EXPECT_TRUE(seen.pointer_on_title) << row.name;
        if (std::strstr(row.name, "entry") || std::strstr(row.name, "title again")) {
            EXPECT_TRUE(seen.highlighted) << row.name;
        }
        EXPECT_FALSE(menu_mapped()) << row.name;
        // STO acts as on a left click: it waits for its second key
        EXPECT_EQ(calc.pending_key, 's') << row.name;
        EXPECT_EQ(input.held_button, 0) << row.name;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "STO ") << row.name;
        for (double r : calc.registers) EXPECT_EQ(r, 0) << row.name;
        press_keys("3");
        EXPECT_DOUBLE_EQ(calc.registers[3], 4) << row.name;
    }
}

TEST(ChooserMenu, StaysOnTheScreenNearItsEdges) {
    // the panel in the bottom right corner: menus open upwards and keep clear of the right edge
    XInitThreads();
    app_start({"-g", "+487+209"});
    constexpr Spot ACC_FACE = {32, 304}, FUN_LOW = {277, 80};
    struct Row {
        const char* name;
        Spot face;
        int digit;
        bool upwards;
        int accuracy;
        double value;
    };
    const Row rows[] = {
        {"ACC near the bottom", ACC_FACE, 4, true, 4, 0},
        {"CON by the right edge", CON_FACE, 6, false, 2, 1048576},
        {"FUN by the right edge", FUN_LOW, 1, false, 2, 5},
    };
    for (const Row& row : rows) {
        reset_calculator();
        copy_text(calc.function_keys[1], "2+3=");
        copy_text(calc.function_descriptions[1], "1: 2+3= [a long description that makes the menu wide]");
        MenuSeen seen = right_press(row.face, choose(row.digit));
        ASSERT_TRUE(seen.shown) << row.name;
        EXPECT_TRUE(seen.pointer_on_title) << row.name;
        EXPECT_EQ(seen.title_at_bottom, row.upwards) << row.name;
        EXPECT_TRUE(seen.highlighted) << row.name;
        EXPECT_GE(seen.place.x, 0) << row.name;
        EXPECT_GE(seen.place.y, 0) << row.name;
        EXPECT_LE(seen.place.x + seen.place.width, 800) << row.name;
        EXPECT_LE(seen.place.y + seen.place.height, 600) << row.name;
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        EXPECT_EQ(calc.accuracy, row.accuracy) << row.name;
        EXPECT_DOUBLE_EQ(calc.value, row.value) << row.name;
    }
}

TEST(ChooserMenu, AMenuStaysUpWhileThePointerRests) {
    start();
    struct Row {
        const char* name;
        int digit;  // entry the pointer rests on, -1 for the title where the menu opened
        double register2;  // afterwards
        int pending;       // afterwards
    };
    const Row rows[] = {
        {"resting on an entry, then released there", 2, 4, 0},
        {"resting on the title, then released there", -1, 0, 's'},
    };
    for (const Row& row : rows) {
        reset_calculator();
        move_pointer(150, 15);
        type_keys("4");
        bool still_up = false, rounds_seen = false;
        MenuSeen seen = right_press(STO_FACE, [&row, &still_up, &rounds_seen](Display* d, MenuSeen& s) {
            if (row.digit >= 0) choose(row.digit)(d, s);
            // the program checks the held button once a round while no event comes: let it do
            // that a number of times with the pointer still
            Display* program = frontend.connection;
            XLockDisplay(program);
            unsigned long first = NextRequest(program);
            XUnlockDisplay(program);
            constexpr unsigned long ROUNDS = 5;
            for (int waited = 0; waited <= TIMEOUT_MS && !rounds_seen; waited += 5) {
                XLockDisplay(program);
                rounds_seen = NextRequest(program) - first >= ROUNDS;
                XUnlockDisplay(program);
                if (!rounds_seen) usleep(5000);
            }
            XWindowAttributes attributes;
            XGetWindowAttributes(d, s.place.window, &attributes);
            still_up = attributes.map_state == IsViewable;
            if (row.digit >= 0)
                s.highlighted = s.highlighted && wait_for_entry_pixel(d, s, row.digit, slot_pixel(PAL_BLACK));
        });
        ASSERT_TRUE(seen.shown) << row.name;
        EXPECT_TRUE(rounds_seen) << row.name;
        EXPECT_TRUE(still_up) << row.name;
        if (row.digit >= 0) {
            EXPECT_TRUE(seen.highlighted) << row.name;
        }
        // the release after the rest chose as any release does
        EXPECT_FALSE(menu_mapped()) << row.name;
        EXPECT_DOUBLE_EQ(calc.registers[2], row.register2) << row.name;
        EXPECT_EQ(calc.pending_key, row.pending) << row.name;
        EXPECT_EQ(input.held_button, 0) << row.name;
    }
}

// Another client unmaps the menu, which ends its grab, and the button goes up over no window of the
// program's: the release never comes, and the menu still closes once the button is up. The release
// then reaches the panel behind the keys typed before it, and presses the face as a release away
// from the menu would.
TEST(ChooserMenu, AReleaseThatNeverComesStillClosesTheMenu) {
    start();
    reset_calculator();
    move_pointer(150, 15);
    type_keys("7");
    MenuSeen seen = right_press(STO_FACE, [](Display* d, MenuSeen& s) {
        type_on(d, "+1");
        XUnmapWindow(d, s.place.window);
        XSync(d, False);
        motion_to(d, 700, 550);
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(menu_mapped());
    EXPECT_STREQ(calc.display, "1");
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(input.held_button, 0);
    EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "STO ");
    press_keys("3=");
    EXPECT_DOUBLE_EQ(calc.registers[3], 1);
    EXPECT_DOUBLE_EQ(calc.value, 8);
}

TEST(ChooserMenu, QuickClickBeforeTheMenuIsUp) {
    start();
    reset_calculator();
    move_pointer(150, 15);
    type_keys("4");
    // press and release reach the program together: there is nothing to choose from
    move_pointer(STO_FACE.x, STO_FACE.y);
    XTestFakeButtonEvent(test_display(), 3, True, CurrentTime);
    XTestFakeButtonEvent(test_display(), 3, False, CurrentTime);
    app_pump();
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(input.held_button, 0);
    EXPECT_FALSE(menu_mapped());
    type_keys("3");
    EXPECT_DOUBLE_EQ(calc.registers[3], 4);
}

TEST(ChooserMenu, EntriesShowTheLabels) {
    start();
    reset_calculator();
    MenuSeen seen = right_press(CON_FACE, [](Display* d, MenuSeen& s) {
        read_ink(d, s);
        choose(5)(d, s);
    });
    ASSERT_TRUE(seen.shown);
    expect_ink(seen, 0, "CON");
    for (int d = 0; d < REGISTER_COUNT; d++) expect_ink(seen, d + 1, calc.constant_descriptions[d]);
    EXPECT_GE(seen.place.width, text_width(calc.constant_descriptions[8]) + 6);
    EXPECT_DOUBLE_EQ(calc.value, 57.29577951308232);
    EXPECT_STREQ(calc.display, "57.30");

    reset_calculator();
    copy_text(calc.function_descriptions[2], "2: 2+3= [five]");
    copy_text(calc.function_keys[2], "2+3=");
    seen = right_press(FUN_FACE, [](Display* d, MenuSeen& s) {
        read_ink(d, s);
        choose(2)(d, s);
    });
    ASSERT_TRUE(seen.shown);
    expect_ink(seen, 0, "FUN");
    for (int d = 0; d < REGISTER_COUNT; d++) expect_ink(seen, d + 1, d == 2 ? "2: 2+3= [five]" : MENU_DIGITS[d]);
    EXPECT_STREQ(calc.display, "5.00");

    reset_calculator();
    seen = right_press(STO_FACE, [](Display* d, MenuSeen& s) { read_ink(d, s); });
    ASSERT_TRUE(seen.shown);
    expect_ink(seen, 0, "STO");
    for (int d = 0; d < REGISTER_COUNT; d++) expect_ink(seen, d + 1, MENU_DIGITS[d]);
}

TEST(ChooserMenu, EventsWhileTheMenuIsUpAreKept) {
    start();
    reset_calculator();
    type_keys("9s3M");  // register 3 holds 9; the register window is shown
    ASSERT_EQ(calc.registers_shown, 1);
    type_keys("7");
    MenuSeen seen = right_press(CON_FACE, [](Display* d, MenuSeen& s) {
        // a window of another client covers the register window and goes away again
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        Window cover = XCreateWindow(d, DefaultRootWindow(d), 300, 0, 400, 300, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(d, cover);
        XSync(d, False);
        XDestroyWindow(d, cover);
        // a key typed while the menu is up
        KeyCode five = XKeysymToKeycode(d, '5');
        XTestFakeKeyEvent(d, five, True, CurrentTime);
        XTestFakeKeyEvent(d, five, False, CurrentTime);
        XSync(d, False);
        choose(3)(d, s);
    });
    ASSERT_TRUE(seen.shown);
    // CON 3 was chosen, then the typed 5 started a new number
    EXPECT_STREQ(calc.display, "5");
    EXPECT_DOUBLE_EQ(calc.value, 5);
    // the register window, uncovered while the menu was up, is whole again
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_display(), frontend.register_window, 0, 0, PANEL_WIDTH, REGISTER_WINDOW_HEIGHT,
                              AllPlanes, ZPixmap);
    int ink = 0;
    for (int y = 0; y < REGISTER_WINDOW_HEIGHT; y++)
        for (int x = 0; x < PANEL_WIDTH; x++)
            if (XGetPixel(image, x, y) != slot_pixel(PAL_WHITE)) ink++;
    XDestroyImage(image);
    EXPECT_GT(ink, 200);
}

// A choice from the menu is a whole operation of its own: a store that waits for its register digit
// after a prefix is given up for it, and the prefix is not carried over into the chosen operation.
TEST(ChooserMenu, AChoiceWhileAStorePrefixWaits) {
    start();
    struct Step {
        const char* typed;  // typed before the menu
        Spot face;
        int digit;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        int register_index;
        double register_before, register_after;
        double value;  // afterwards
    };
    const Row rows[] = {
        {"STO + waits, RCL 3 chosen", {{"7s+", RCL_FACE, 3}}, 3, 2.5, 2.5, 2.5},
        {"STO + waits, STO 3 chosen", {{"7s+", STO_FACE, 3}}, 3, 10, 7, 7},
        {"STO x waits, CON 9 chosen, later STO 4 chosen", {{"7sx", CON_FACE, 9}, {"2", STO_FACE, 4}}, 4, 10, 2, 2},
    };
    for (const Row& row : rows) {
        reset_calculator();
        calc.registers[row.register_index] = row.register_before;
        for (const Step& step : row.steps) {
            move_pointer(150, 15);
            type_keys(step.typed);
            MenuSeen seen = right_press(step.face, choose(step.digit));
            ASSERT_TRUE(seen.shown) << row.name;
        }
        EXPECT_DOUBLE_EQ(calc.value, row.value) << row.name;
        EXPECT_DOUBLE_EQ(calc.registers[row.register_index], row.register_after) << row.name;
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_OP].text, "") << row.name;
        // nothing waits any more: the next digit starts a new number
        move_pointer(150, 15);
        type_keys("5");
        EXPECT_STREQ(calc.display, "5") << row.name;
        EXPECT_DOUBLE_EQ(calc.registers[row.register_index], row.register_after) << row.name;
    }
}

// In the error state the keypad is locked: a right press on STO opens no menu and its release is
// refused like that of any other button.
TEST(ChooserMenu, NoMenuInTheErrorState) {
    start();
    reset_calculator();
    move_pointer(150, 15);
    type_keys("1/0=");
    ASSERT_NE(calc.error, 0);
    const std::string shown = calc.display;
    move_pointer(STO_FACE.x, STO_FACE.y);
    // Should a menu open after all, a second user lets go of the button, so that the test fails
    // instead of waiting for ever.
    bool pressed = false;
    const bool had_to_let_go = needed_rescue(
        [&] {
            queue_button_event(3, true);
            pressed = app_pump_through(3, true);
        },
        [] {
            Display* d = open_test_connection();
            XTestFakeButtonEvent(d, 3, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        },
        TIMEOUT_MS);
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(had_to_let_go) << "a menu waited for the release";
    EXPECT_FALSE(menu_mapped());
    EXPECT_EQ(input.held_button, EV_RIGHT_DOWN);
    button_event(3, false);
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_NE(calc.error, 0);
    EXPECT_EQ(std::string(calc.display), shown);
    EXPECT_EQ(input.held_button, 0);
}

// Far more keys typed over the menu than the program's queue holds: none is lost, and they all
// come before the release, as they were typed. "+1" typed n times then "=" adds n to the 7 shown
// only when every key was taken. A release away from the menu presses the face the button went down
// on, CON, which then waits for its digit, as after a short burst; handled before some of the keys,
// it would have taken one of them as its digit.
TEST(ChooserMenu, NoKeyIsLostInALongBurstOverTheMenu) {
    start();
    auto burst = [](int n) {
        std::string keys;
        for (int i = 0; i < n; i++) keys += "+1";
        return keys + "=";
    };
    // the longest burst's key presses alone outnumber the events the program's queue holds
    ASSERT_GT(burst(140).size(), static_cast<size_t>(EVENT_QUEUE_SIZE));
    struct Row {
        const char* name;
        std::string typed;  // over the menu
        Spot face;
        int digit;  // entry released on, -1 for away from the menu
        double value;
        const char* display;
        double register3;
        int pending_key;
    };
    const Row rows[] = {
        {"CON held, a short burst, released away from the menu", burst(3), CON_FACE, -1, 10, "10.00", 0, '#'},
        {"CON held, a long burst, released away from the menu", burst(40), CON_FACE, -1, 47, "47.00", 0, '#'},
        {"STO held, a long burst, released on the entry of 3", burst(40), STO_FACE, 3, 47, "47.00", 7, 0},
        {"CON held, a burst past the queue's room, released away", burst(140), CON_FACE, -1, 147, "147.00", 0, '#'},
        {"STO held, a burst past the queue's room, released on 3", burst(140), STO_FACE, 3, 147, "147.00", 7, 0},
    };
    for (const Row& row : rows) {
        reset_calculator();
        move_pointer(150, 15);
        type_keys("7");
        MenuSeen seen = right_press(row.face, [&row](Display* d, MenuSeen& s) {
            type_on(d, row.typed);
            if (row.digit >= 0)
                choose(row.digit)(d, s);
            else
                motion_to(d, 700, 550);
        });
        ASSERT_TRUE(seen.shown) << row.name;
        if (row.digit >= 0) {
            EXPECT_TRUE(seen.highlighted) << row.name;
        }
        EXPECT_FALSE(menu_mapped()) << row.name;
        EXPECT_DOUBLE_EQ(calc.value, row.value) << row.name;
        EXPECT_STREQ(calc.display, row.display) << row.name;
        EXPECT_DOUBLE_EQ(calc.registers[3], row.register3) << row.name;
        EXPECT_EQ(calc.pending_key, row.pending_key) << row.name;
        EXPECT_EQ(input.held_button, 0) << row.name;
    }
}

// The menu tells the desktop that it is a popup menu, and its title row reads at a contrast of at
// least 4.5:1 between the text and its ground.
TEST(ChooserMenu, PopupMenuTypeAndReadableTitle) {
    start();
    std::vector<std::string> type;
    Rgb ground{}, ink{};
    bool inked = false;
    MenuSeen seen = right_press(STO_FACE, [&](Display* d, MenuSeen& s) {
        type = property_atom_names(d, s.place.window, "_NET_WM_WINDOW_TYPE");
        read_ink(d, s);  // waits for the paint
        int top = s.title_at_bottom ? (MENU_ROWS - 1) * s.row_height : 0;
        XImage* image = XGetImage(d, s.place.window, 0, top, static_cast<unsigned>(s.place.width),
                                  static_cast<unsigned>(s.row_height), AllPlanes, ZPixmap);
        unsigned long background = XGetPixel(image, 1, s.title_at_bottom ? s.row_height - 2 : 1);
        for (int y = 1; y < s.row_height - 1 && !inked; y++)
            for (int x = 0; x < s.place.width && !inked; x++)
                if (XGetPixel(image, x, y) != background) {
                    ink = pixel_rgb(d, XGetPixel(image, x, y));
                    inked = true;
                }
        ground = pixel_rgb(d, background);
        XDestroyImage(image);
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(type, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
    ASSERT_TRUE(inked);
    auto luminance = [](const Rgb& c) {
        auto linear = [](int v) {
            double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    double a = luminance(ground), b = luminance(ink);
    double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    EXPECT_GE(contrast, 4.5) << "title " << to_string(ink) << " on " << to_string(ground);
}
