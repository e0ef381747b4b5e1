// Mouse and keyboard through real XTEST input: hit tests, held presses, aliases, the error lock, the two-key
// machine and the digit choice.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"
#include "support/key_points.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "frontend/digit_chooser.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

namespace {

std::string op_text() { return ITEM_SLOTS[ITEM_OP].text; }

void start() {
    app_start();
    move_pointer(150, 15);  // keys go to the window under the pointer
}

}  // namespace

TEST(MouseInput, HitTestOfKeyFacesGapsAndBorders) {
    start();
    struct Row {
        int x, y;
        int pending;  // the two-key operation the click started, 0 for none
        const char* op;
    };
    // Key (0, 0) is EXCH (upper face) and CON (lower face); key (1, 0) is &32 and STO.
    // Its outline runs from (10, 40) to (54, 92); offsets 1-25 from the top are the upper face.
    const Row rows[] = {
        {30, 50, CTRL_E, "EXCH"}, {30, 41, CTRL_E, "EXCH"}, {30, 65, CTRL_E, "EXCH"}, {30, 66, '#', "CON "},
        {30, 91, '#', "CON "},    {11, 80, '#', "CON "},    {53, 50, CTRL_E, "EXCH"}, {30, 40, 0, "mark"},
        {30, 92, 0, "mark"},      {10, 50, 0, "mark"},      {54, 50, 0, "mark"},      {56, 50, 0, "mark"},
        {30, 95, 0, "mark"},      {150, 15, 0, "mark"},     {30, 130, 's', "STO "},   {305, 380, 0, "mark"},
    };
    for (const Row& row : rows) {
        reset_calculator();
        show_item(ITEM_OP, "mark");
        move_pointer(row.x, row.y);
        button_event(1, true);
        EXPECT_EQ(input.held_button != 0, row.pending != 0) << "at " << row.x << "," << row.y;
        button_event(1, false);
        EXPECT_EQ(calc.pending_key, row.pending) << "at " << row.x << "," << row.y;
        EXPECT_EQ(op_text(), row.op) << "at " << row.x << "," << row.y;
        EXPECT_EQ(input.held_button, 0) << "at " << row.x << "," << row.y;
        if (row.pending == 0) {
            EXPECT_EQ(key_position_row(), -1) << "at " << row.x << "," << row.y;
        }
    }
    reset_calculator();
}

TEST(MouseInput, DragOutOfTheWindowCancelsThePress) {
    start();
    struct Row {
        const char* name;
        int x, y;         // where the press starts
        int box_x, box_y;  // a corner of the pressed-look box
        int slot;          // the face's own colour
    };
    const Row rows[] = {
        {"EXCH upper", 30, 50, 17, 46, 6},
        {"CON lower", 30, 80, 17, 68, 5},
        {"+ lower", key_x(5, 20), key_y(5, 40), key_x(5, 7), key_y(5, 28), 12},
    };
    for (const Row& row : rows) {
        reset_calculator();
        show_item(ITEM_OP, "mark");
        move_pointer(row.x, row.y);
        button_event(1, true);
        EXPECT_NE(panel_rgb(row.box_x, row.box_y), palette_rgb(row.slot)) << row.name;
        // Out of the panel, to the right of the screen's middle.
        XTestFakeMotionEvent(test_display(), DefaultScreen(test_display()), 700, 500, CurrentTime);
        app_pump();
        EXPECT_EQ(input.held_button, 0) << row.name;
        EXPECT_EQ(panel_rgb(row.box_x, row.box_y), palette_rgb(row.slot)) << row.name;
        button_event(1, false);
        EXPECT_EQ(calc.pending_key, 0) << row.name;
        EXPECT_EQ(op_text(), "mark") << row.name;
    }
    // The upper face's repaint covers the lower one, which is painted again after it.
    EXPECT_EQ(panel_rgb(46, 68), palette_rgb(5));
}

TEST(MouseInput, ASecondButtonWhileOneIsHeldIsIgnored) {
    start();
    struct Row {
        int first, second;
    };
    const Row rows[] = {{1, 2}, {1, 3}, {2, 1}, {3, 1}, {2, 3}};
    for (const Row& row : rows) {
        reset_calculator();
        show_item(ITEM_OP, "mark");
        move_pointer(30, 50);  // EXCH
        // The right button held on EXCH would open its digit menu, which waits for the release: that
        // row's whole sequence goes to the server first, and the program then handles it event by event.
        bool queued = row.first == 3;
        if (queued) {
            queue_button_event(row.first, true);
            queue_pointer_move(30, 80);
            queue_button_event(row.second, true);
            queue_button_event(row.second, false);
            queue_button_event(row.first, false);
        }
        auto move = [queued](int x, int y) {
            if (!queued) move_pointer(x, y);
        };
        auto press = [queued, &row](int button, bool down) {
            if (!queued) {
                button_event(button, down);
                return;
            }
            EXPECT_TRUE(app_pump_through(button, down)) << row.first << " then " << row.second;
        };
        press(row.first, true);
        int held = input.held_button;
        EXPECT_EQ(held, EV_LEFT_DOWN + 2 * (row.first - 1)) << row.first << " then " << row.second;
        EXPECT_FALSE(menu_mapped()) << row.first << " then " << row.second;
        move(30, 80);  // over CON: the second button must not press it
        press(row.second, true);
        press(row.second, false);
        EXPECT_EQ(input.held_button, held) << row.first << " then " << row.second;
        EXPECT_EQ(calc.pending_key, 0) << row.first << " then " << row.second;
        EXPECT_EQ(op_text(), "mark") << row.first << " then " << row.second;
        press(row.first, false);
        app_pump();
        // The ignored press left the key position on EXCH, which the release presses.
        EXPECT_EQ(calc.pending_key, CTRL_E) << row.first << " then " << row.second;
        EXPECT_EQ(input.held_button, 0) << row.first << " then " << row.second;
    }
    reset_calculator();
}

TEST(MouseInput, ButtonsBeyondTheThirdPressNothing) {
    start();
    reset_calculator();
    show_item(ITEM_OP, "mark");
    move_pointer(30, 50);
    for (int button : {4, 5}) {
        button_event(button, true);
        EXPECT_EQ(input.held_button, 0) << "button " << button;
        button_event(button, false);
        EXPECT_EQ(calc.pending_key, 0) << "button " << button;
    }
    EXPECT_EQ(op_text(), "mark");
}

TEST(KeyboardInput, AliasesAndTheKeyPosition) {
    start();
    struct Row {
        std::string keys;
        const char* op;  // ITEM_OP afterwards
        int key_row, key_column, key_face;
    };
    const Row rows[] = {
        {"X", "X   ", 6, 0, 0},   {"*", "X   ", 6, 0, 1}, {"x", "X   ", 2, 5, 1}, {"\r", "", 6, 1, 0},
        {"=", "", 5, 4, 1},       {"+", "+   ", 5, 5, 1}, {"%", "%   ", 1, 4, 0}, {std::string(1, CTRL_L), "mark", 6, 2, 0},
        {"7", "mark", 2, 2, 1},
    };
    for (const Row& row : rows) {
        reset_calculator();
        show_item(ITEM_OP, "mark");
        type_keys(row.keys);
        EXPECT_EQ(op_text(), row.op) << "keys: " << int(row.keys[0]);
        EXPECT_EQ(input.key_row, row.key_row) << "keys: " << int(row.keys[0]);
        EXPECT_EQ(input.key_column, row.key_column) << "keys: " << int(row.keys[0]);
        EXPECT_EQ(input.key_face, row.key_face) << "keys: " << int(row.keys[0]);
    }
    // After a keyboard-only row the key position lies off the keypad: leaving the panel repaints no key.
    type_keys("X");
    XImage* before = grab_panel();
    dispatch_event(EV_POINTER_LEFT);
    app_pump();
    XImage* after = grab_panel();
    EXPECT_EQ(std::string(before->data, static_cast<size_t>(before->bytes_per_line * before->height)),
              std::string(after->data, static_cast<size_t>(after->bytes_per_line * after->height)));
    XDestroyImage(before);
    XDestroyImage(after);
    reset_calculator();
}

TEST(KeyboardInput, ModifiersAndFunctionKeysPressNothing) {
    start();
    reset_calculator();
    show_item(ITEM_OP, "mark");
    input.typed_char = '$';
    Display* dpy = test_display();
    for (KeySym sym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_F1, XK_F5, XK_Alt_L}) {
        KeyCode code = XKeysymToKeycode(dpy, sym);
        if (code == 0) continue;
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        app_pump();
        EXPECT_EQ(input.typed_char, '$') << "keysym " << sym;
    }
    EXPECT_EQ(op_text(), "mark");
    EXPECT_EQ(calc.pending_key, 0);
}

TEST(KeyboardInput, ErrorLockRefusesAllButItsKeys) {
    start();
    struct Row {
        std::string key;
        bool accepted;
    };
    const Row rows[] = {
        {"5", false}, {"+", false}, {"=", false}, {"x", false}, {"B", false}, {"s", false},
        {"M", true},  {"K", true},  {std::string(1, KEY_DEL), true}, {"o", true}, {std::string(1, CTRL_L), true},
        {"?", true},
    };
    for (const Row& row : rows) {
        reset_calculator();
        calc.registers_shown = 0;
        show_item(ITEM_OP, "CLR");
        calc.error = 1;
        type_keys(row.key);
        EXPECT_EQ(calc.error == 0, row.accepted) << "key: " << int(row.key[0]);
        if (!row.accepted) {
            EXPECT_EQ(op_text(), "CLR") << "key: " << int(row.key[0]);
            EXPECT_EQ(calc.pending_key, 0) << "key: " << int(row.key[0]);
        }
        if (row.key == "M") {
            EXPECT_EQ(calc.registers_shown, 1);
            press_keys("M");
        }
        if (row.key == "K") press_keys("K");
        if (row.key == "?") press_keys("?");  // dismiss the help again
    }
    reset_calculator();
}

TEST(KeyboardInput, TwoKeyOperationsWaitThenClose) {
    start();
    struct Row {
        std::string first;
        const char* label;
    };
    const Row rows[] = {
        {std::string(1, CTRL_E), "EXCH"}, {"#", "CON "}, {std::string(1, CTRL_F), "FUN "}, {"s", "STO "},
        {"r", "RCL "},                    {"<", "<   "}, {">", ">   "},                    {"A", "ACC "},
    };
    int hex_a = find_button('a');
    for (const Row& row : rows) {
        reset_calculator();
        // In HEX the keypad shows decimal digits while the second key is awaited.
        calc.base = BASE_HEX;
        shade_keys_for_base(BASE_HEX);
        type_keys(row.first);
        EXPECT_EQ(calc.pending_key, static_cast<unsigned char>(row.first[0])) << row.label;
        EXPECT_EQ(calc.key_mode, '=') << row.label;
        EXPECT_EQ(op_text(), row.label) << row.label;
        EXPECT_EQ(BUTTONS[hex_a].palette, PAL_GREY) << row.label;
        EXPECT_EQ(panel_rgb(key_x(2, 36), key_y(1, 28)), palette_rgb(PAL_GREY)) << row.label;
        type_keys("3");
        EXPECT_EQ(calc.pending_key, 0) << row.label;
        EXPECT_EQ(op_text(), calc.error ? "CLR" : "") << row.label;
        EXPECT_EQ(BUTTONS[hex_a].palette, PAL_HEX_DIGIT) << row.label;
        EXPECT_EQ(panel_rgb(key_x(2, 36), key_y(1, 28)), palette_rgb(PAL_HEX_DIGIT)) << row.label;
        calc.base = BASE_DEC;
        shade_keys_for_base(BASE_DEC);
    }
    // A store-arithmetic prefix keeps STO waiting.
    reset_calculator();
    type_keys("s+");
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(calc.key_mode, '+');
    EXPECT_EQ(op_text(), "STO ");
    type_keys("3");
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_EQ(op_text(), "");
    // STO then q: nothing stored, no quitting, the operation ends.
    type_keys("sq");
    EXPECT_EQ(calc.pending_key, 0);
    reset_calculator();
}

TEST(DigitChoice, AChosenDigitCompletesTheOperationAtOnce) {
    start();
    struct Row {
        int position;  // in MENU_KEYS
        int choice;    // 1-10 stand for 0-9
        double value;
        int register_index;  // where the value lands for STO, -1 when not checked
    };
    const Row rows[] = {{7, 4, 5.5, 3}, {7, 1, -2, 0}, {7, 10, 8, 9}, {0, 2, 1, -1}};
    for (const Row& row : rows) {
        reset_calculator();
        calc.value = row.value;
        // The right button is held on the key the way offer_digit_choice finds it.
        KeyPosition key = position_of(find_button(MENU_KEYS[row.position]));
        input.key_row = key.key_row;
        input.key_column = key.column;
        input.key_face = key.face;
        input.held_button = EV_RIGHT_DOWN;
        apply_digit_choice(row.position, row.choice);
        app_pump();
        EXPECT_EQ(calc.pending_key, 0) << "position " << row.position << " choice " << row.choice;
        EXPECT_EQ(input.held_button, 0) << "position " << row.position << " choice " << row.choice;
        if (row.register_index >= 0) {
            EXPECT_EQ(calc.registers[row.register_index], row.value)
                << "position " << row.position << " choice " << row.choice;
        }
    }
    // Choices out of range do nothing.
    reset_calculator();
    calc.registers[3] = 0;
    calc.value = 7;
    apply_digit_choice(7, 0);
    apply_digit_choice(7, 11);
    apply_digit_choice(8, 4);
    EXPECT_EQ(calc.registers[3], 0);
    EXPECT_EQ(calc.pending_key, 0);
    reset_calculator();
}

TEST(DigitChoice, WithoutAChoiceTheRightButtonPressesTheKey) {
    start();
    reset_calculator();
    // STO is the lower face of key (1, 0). Press and release reach the server before the program
    // handles the press, so its digit menu finds the button up and does not wait for a release.
    move_pointer(30, key_y(1, 40));
    queue_button_event(3, true);
    queue_button_event(3, false);
    ASSERT_TRUE(app_pump_through(3, true));
    EXPECT_EQ(input.held_button, EV_RIGHT_DOWN);
    EXPECT_FALSE(menu_mapped());
    ASSERT_TRUE(app_pump_through(3, false));
    app_pump();
    EXPECT_EQ(calc.pending_key, 's');
    EXPECT_EQ(op_text(), "STO ");
    reset_calculator();
}

TEST(MouseInput, InHelpModeAnyClickEndsHelp) {
    start();
    struct Row {
        const char* what;
        int help_count;
        std::string keys;  // typed to bring up a help text
        bool forget_position;
        int x, y;  // where the click lands
    };
    const Row rows[] = {
        {"on a key", 1, "?", false, 30, 50},
        {"on the display strip", 1, "?", false, 150, 15},
        {"in a gap", 1, "?", false, 56, 50},
        {"after a keyboard-only character", 2, "?X", false, 150, 15},
        {"with no key position", 2, "?5", true, 300, 380},
    };
    for (const Row& row : rows) {
        reset_calculator();
        calc.help_count = row.help_count;
        type_keys(row.keys);
        ASSERT_EQ(calc.key_mode, '?') << row.what;
        if (row.forget_position) input.key_row = NO_KEY_ROW;
        move_pointer(row.x, row.y);
        Rgb before = panel_rgb(17, 46);
        button_event(1, true);
        EXPECT_EQ(input.held_button, EV_LEFT_DOWN) << row.what;
        EXPECT_EQ(panel_rgb(17, 46), before) << row.what << ": the help text is left alone";
        button_event(1, false);
        EXPECT_EQ(calc.key_mode, '=') << row.what;
        EXPECT_EQ(calc.pending_key, 0) << row.what;
        EXPECT_EQ(input.held_button, 0) << row.what;
        // Leaving help repaints the keypad.
        EXPECT_EQ(panel_rgb(13, 43), palette_rgb(6)) << row.what;
    }
    reset_calculator();
}

// A key typed while a button holds a face is pressed on its own; the release still presses the face
// the button went down on, and gives that face back its look. Over a help text the press is on no
// face: the typed key ends help, and the release does nothing more.
TEST(MouseInput, KeyTypedUnderAHeldButtonKeepsTheClick) {
    start();
    const KeyPosition seven = position_of(find_button('7'));
    const Rect box = pressed_box(seven.key_row, seven.column, seven.face);
    const Rect face = face_fill(seven.key_row, seven.column, seven.face);
    const int look_x = box.x + box.width / 2, look_y = box.y + box.height / 2;
    struct Row {
        const char* what;
        std::string before;  // pressed before the button goes down; "?" brings up a help text
        int button;
        std::string typed;   // while the button is held
        const char* display;
    };
    const Row rows[] = {
        {"left on 7, 8 typed", "", 1, "8", "87"},
        {"middle on 7, 8 typed", "", 2, "8", "87"},
        {"right on 7, 8 typed", "", 3, "8", "87"},
        {"left on 7, 12 typed", "", 1, "12", "127"},
        {"left on 7, + typed after 5", "5", 1, "+", "7"},
        {"left over a help text, 8 typed", "?", 1, "8", "0.00"},
    };
    const int help_count = calc.help_count;
    calc.help_count = 0;  // no help file: "?" shows its message at once
    for (const Row& row : rows) {
        reset_calculator();
        press_keys(row.before);
        const bool help = calc.key_mode == '?';
        move_pointer(face.x + face.width / 2, face.y + face.height / 2);
        button_event(row.button, true);
        if (!help) {
            ASSERT_EQ(panel_rgb(look_x, look_y), palette_rgb(PAL_WHITE)) << row.what << ": pressed";
        }
        type_keys(row.typed);
        button_event(row.button, false);
        EXPECT_STREQ(calc.display, row.display) << row.what;
        EXPECT_EQ(input.held_button, 0) << row.what;
        EXPECT_NE(calc.key_mode, '?') << row.what;
        EXPECT_EQ(calc.pending_key, 0) << row.what;
        EXPECT_EQ(panel_rgb(look_x, look_y), palette_rgb(PAL_DEC_DIGIT)) << row.what << ": look restored";
    }
    calc.help_count = help_count;
    reset_calculator();
}
