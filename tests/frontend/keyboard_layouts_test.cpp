// Typing on the keyboard layouts of Europe and on a non-Latin group: the keypad, dead keys, the
// Latin group's letters, Escape and Control, and a change of the keyboard map while the program runs.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/external_app.h"
#include "support/keyboard_layouts.h"
#include "support/program_drive.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/key_translation.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <X11/keysym.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <X11/Xlibint.h>  // last: its macros are for Xlib's own code

namespace {

// Xlib holds its copy of the core keyboard map (without the keyboard extension).
bool keysyms_loaded(Display* dpy) { return dpy->keysyms != nullptr; }

// A key, named by the keysym it carries in `group` of the map (0 the map's first layout), typed
// with Control when `control`.
struct Stroke {
    KeySym keysym;
    int group = 0;
    bool control = false;
};

// What the typing left: the display, the registers and whether the register window is shown.
struct Outcome {
    std::string display;
    std::vector<double> registers;
    int registers_shown;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << '"' << o.display << "\", registers";
    for (double r : o.registers) *out << ' ' << r;
    *out << (o.registers_shown ? ", register window shown" : "");
}

Outcome outcome() {
    return Outcome{calc.display, std::vector<double>(calc.registers, calc.registers + REGISTER_COUNT),
                   calc.registers_shown};
}

void fresh_calculator() {
    reset_calculator();
    if (calc.registers_shown) press_keys("M");
}

// The keypad sum 7 x 6 - 2 / 4 + 1,5 Enter; the point is the keypad's decimal key, which sends
// KP_Decimal or KP_Separator as the layout says.
const std::vector<Stroke> KEYPAD_SUM = {
    {XK_KP_7}, {XK_KP_Multiply}, {XK_KP_6}, {XK_KP_Subtract}, {XK_KP_2}, {XK_KP_Divide},
    {XK_KP_4}, {XK_KP_Add},      {XK_KP_1}, {XK_KP_Delete},   {XK_KP_5}, {XK_KP_Enter},
};
const std::string KEYPAD_SUM_KEYS = "7*6-2/4+1.5=";

struct Row {
    const char* name;
    const char* layout;
    int group;      // the group locked while typing
    bool num_lock;  // NumLock locked on
    std::vector<Stroke> strokes;
    std::string same_as;  // key characters that leave the same outcome
};

void type_strokes(const Row& row) {
    for (const Stroke& s : row.strokes) {
        KeyStroke stroke;
        ASSERT_TRUE(find_key(test_display(), s.keysym, s.group, &stroke))
            << row.name << ": no key for keysym 0x" << std::hex << s.keysym;
        press_stroke(test_display(), stroke, s.control);
        app_pump();
    }
}

void run_rows(const std::vector<Row>& rows) {
    move_pointer(150, 200);  // the keys go to the window under the pointer
    std::string layout;
    for (const Row& row : rows) {
        if (layout != row.layout) {
            ASSERT_TRUE(set_layout(app_server().display, row.layout)) << row.name;
            layout = row.layout;
        }
        lock_group(test_display(), row.group);
        lock_num_lock(test_display(), row.num_lock);
        app_pump();
        fresh_calculator();
        type_strokes(row);
        Outcome typed = outcome();
        fresh_calculator();
        press_keys(row.same_as);
        EXPECT_EQ(typed, outcome()) << row.name;
    }
    lock_group(test_display(), 0);
}

}  // namespace

TEST(KeyboardLayouts, KeypadSumOnEveryLayout) {
    app_start();
    std::vector<Row> rows;
    for (const char* layout : {"us", "de", "fr", "us,ru"})
        rows.push_back({layout, layout, layout == std::string("us,ru") ? 1 : 0, true, KEYPAD_SUM, KEYPAD_SUM_KEYS});
    run_rows(rows);
    // On de the keypad's decimal key sends KP_Separator, the character of a comma.
    ASSERT_TRUE(set_layout(app_server().display, "de"));
    lock_num_lock(test_display(), true);
    KeyStroke separator;
    EXPECT_TRUE(find_key(test_display(), XK_KP_Separator, 0, &separator));
    app_pump();
    fresh_calculator();
    Row de{"keypad sum on de", "de", 0, true, KEYPAD_SUM, ""};
    type_strokes(de);
    EXPECT_STREQ(calc.display, "11.50");
}

TEST(KeyboardLayouts, CharactersByTheLayoutsKeysyms) {
    app_start();
    const Stroke ret{XK_Return};
    run_rows({
        // Every layout types the same characters for the same keysyms, Shift or not.
        {"digits and + on fr", "fr", 0, true, {{XK_1}, {XK_2}, {XK_plus}, {XK_3}, ret}, "12+3="},
        {"digits and + on de", "de", 0, true, {{XK_1}, {XK_2}, {XK_plus}, {XK_3}, ret}, "12+3="},
        // Dead keys type their character at once: ^ is XOR; AltGr's ~ is NOT.
        {"dead circumflex on de", "de", 0, true, {{XK_3}, {XK_dead_circumflex}, {XK_5}, ret}, "3^5="},
        {"AltGr tilde on de", "de", 0, true, {{XK_0}, {XK_asciitilde}}, "0~"},
        {"dead circumflex on fr", "fr", 0, true, {{XK_6}, {XK_dead_circumflex}, {XK_3}, ret}, "6^3="},
        // A layout's own characters: Shift+7 is / on de, Shift+3 (section) is no key at all.
        {"Shift+7 on de", "de", 0, true, {{XK_8}, {XK_slash}, {XK_2}, ret}, "8/2="},
        {"section on de", "de", 0, true, {{XK_5}, {XK_section}, ret}, "5="},
        // Escape is clr; Control+c stays COS; the keypad's digits need NumLock.
        {"Escape", "us", 0, true, {{XK_5}, {XK_plus}, {XK_Escape}, {XK_2}, ret}, "5+\x7f" "2="},
        {"Control+c", "us", 0, true, {{XK_0}, {XK_c, 0, true}}, std::string("0") + char(CTRL_C)},
        {"keypad without NumLock", "us", 0, false, {{XK_KP_Home}, {XK_KP_Add}, {XK_KP_End}}, "+"},
        // With a Cyrillic group active, the letters go by the map's Latin group.
        {"STO 3 with ru active", "us,ru", 1, true, {{XK_7}, {XK_s}, {XK_3}}, "7s3"},
        {"RCL 3 with ru active", "us,ru", 1, true,
         {{XK_4}, {XK_s}, {XK_3}, {XK_Delete}, {XK_r}, {XK_3}}, "4s3\x7fr3"},
        {"Shift+m is MEM with ru active", "us,ru", 1, true, {{XK_M}}, "M"},
        {"hex digits with ru active", "us,ru", 1, true, {{XK_H}, {XK_a}, {XK_b}}, "Hab"},
        {"Control+c with ru active", "us,ru", 1, true, {{XK_0}, {XK_c, 0, true}}, std::string("0") + char(CTRL_C)},
        // With the Latin group active the same keys are the Latin letters as ever.
        {"STO 3 with us active", "us,ru", 0, true, {{XK_7}, {XK_s}, {XK_3}}, "7s3"},
    });
}

// Loading another layout while the program runs: the next keys are read with the new map.
TEST(KeyboardLayouts, NewMapAfterMappingNotify) {
    app_start();
    move_pointer(150, 200);
    ASSERT_TRUE(set_layout(app_server().display, "us"));
    app_pump();
    KeyStroke shift_7, digit_8, digit_2, enter;
    Display* dpy = test_display();
    ASSERT_TRUE(find_key(dpy, XK_ampersand, 0, &shift_7));
    ASSERT_TRUE(find_key(dpy, XK_8, 0, &digit_8));
    ASSERT_TRUE(find_key(dpy, XK_2, 0, &digit_2));
    ASSERT_TRUE(find_key(dpy, XK_Return, 0, &enter));
    auto type = [&] {
        fresh_calculator();
        for (const KeyStroke& s : {digit_8, shift_7, digit_2, enter}) {
            press_stroke(dpy, s);
            app_pump();
        }
        return std::string(calc.display);
    };
    EXPECT_EQ(type(), "0.00");  // 8 AND 2
    ASSERT_TRUE(set_layout(app_server().display, "de"));
    app_pump();
    EXPECT_EQ(type(), "4.00");  // the same key is / on de
    ASSERT_TRUE(set_layout(app_server().display, "us"));
    app_pump();
    EXPECT_EQ(type(), "0.00");
}

// MappingNotify events that another client makes up are no remap: the program's copy of the map
// stays (renewing it for each would let a flood of them cost seconds), while a real remap is still
// followed (above). Seen with Xlib's own copy of the core map, without the keyboard extension.
TEST(KeyboardLayouts, MadeUpMappingNotifyIsIgnored) {
    setenv("XKB_DISABLE", "1", 1);
    app_start();
    move_pointer(150, 200);
    type_keys("7");
    ASSERT_NE(keysyms_loaded(frontend.connection), false);
    Display* dpy = test_display();
    for (int request : {MappingKeyboard, MappingModifier}) {
        XEvent event{};
        event.xmapping.type = MappingNotify;
        event.xmapping.window = frontend.panel_window;
        event.xmapping.request = request;
        event.xmapping.first_keycode = 8;
        event.xmapping.count = 248;
        XSendEvent(dpy, frontend.panel_window, False, 0, &event);
    }
    XSync(dpy, False);
    app_pump();
    EXPECT_TRUE(keysyms_loaded(frontend.connection)) << "the map was dropped, to be fetched again";
    type_keys("8");
    EXPECT_STREQ(calc.display, "78");
}

// The same for the real program when Xlib runs without the keyboard extension and keeps its own
// copy of the core map, which only XRefreshKeyboardMapping renews.
TEST(KeyboardLayouts, NewMapWithoutTheKeyboardExtension) {
    ExternalApp app = external_start(CIPHRONA_BINARY, {}, {"XKB_DISABLE=1"});
    Display* dpy = app.display;
    ASSERT_TRUE(set_layout(app.server.display, "us"));
    KeyStroke shift_7, digit_8, digit_2, enter;
    ASSERT_TRUE(find_key(dpy, XK_ampersand, 0, &shift_7));
    ASSERT_TRUE(find_key(dpy, XK_8, 0, &digit_8));
    ASSERT_TRUE(find_key(dpy, XK_2, 0, &digit_2));
    ASSERT_TRUE(find_key(dpy, XK_Return, 0, &enter));
    auto type = [&](const char* expected) {
        external_type(app, std::string(1, '\x7f'));
        for (const KeyStroke& s : {digit_8, shift_7, digit_2, enter}) press_stroke(dpy, s);
        std::string why;
        bool shown = wait_until([&] { return display_shows(dpy, app.panel, expected, &why); });
        return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
    };
    EXPECT_TRUE(type("0.00"));
    ASSERT_TRUE(set_layout(app.server.display, "de"));
    EXPECT_TRUE(type("4.00"));
    external_type(app, "q");
    EXPECT_EQ(external_finish(app).status, 0);
    external_stop(app);
}

// The program reads keysyms and makes their characters itself, without Xlib's locale set-up. Every
// key of every layout, in every group and with every modifier that matters, types the key row that
// XLookupString's character types (KP_Separator excepted: it is the point); a key types a row that
// XLookupString's character does not only in a group that is not the Latin one, by the Latin group.
TEST(KeyboardLayouts, SameKeysAsXLookupString) {
    app_start();
    Display* dpy = frontend.connection;
    unsigned num_lock = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    unsigned level3 = XkbKeysymToModifiers(dpy, XK_ISO_Level3_Shift);
    const unsigned modifier_sets[] = {0,           ShiftMask,          LockMask,           ShiftMask | LockMask,
                                      ControlMask, ControlMask | ShiftMask, num_lock,      num_lock | ShiftMask,
                                      level3,      level3 | ShiftMask, level3 | ControlMask};
    auto row_of = [](int c) { return c >= 0 ? find_button(c) : -1; };
    for (const char* layout : {"us", "de", "fr", "us,ru", "us,gr"}) {
        ASSERT_TRUE(set_layout(app_server().display, layout));
        app_pump();
        int first = 0, last = 0, compared = 0, mismatches = 0;
        XDisplayKeycodes(dpy, &first, &last);
        for (unsigned group = 0; group < 2; group++)
            for (int code = first; code <= last; code++)
                for (unsigned mods : modifier_sets) {
                    XKeyEvent key{};
                    key.type = KeyPress;
                    key.display = dpy;
                    key.window = frontend.panel_window;
                    key.keycode = static_cast<unsigned>(code);
                    key.state = XkbBuildCoreState(mods, group);
                    char text[32] = {};
                    KeySym lookup_keysym = NoSymbol, keysym = NoSymbol;
                    XKeyEvent copy = key;
                    int length = XLookupString(&copy, text, sizeof text, &lookup_keysym, nullptr);
                    int expected = length > 0 ? static_cast<unsigned char>(text[0]) : -1;
                    if (lookup_keysym == XK_KP_Separator) expected = '.';
                    int got = key_character(&key, &keysym);
                    compared++;
                    // The first group of these maps is their Latin one.
                    bool same = row_of(expected) >= 0 ? got == expected : row_of(got) < 0 || group != 0;
                    if (!same && mismatches++ < 5)
                        ADD_FAILURE() << layout << ": key " << code << " group " << group << " modifiers 0x"
                                      << std::hex << mods << " keysym 0x" << keysym << " gives " << std::dec << got
                                      << ", XLookupString " << expected;
                }
        EXPECT_EQ(mismatches, 0) << layout << ", of " << compared;
    }
}
