// The event loop: X events, through a table of handlers by event type, become EventCodes, and key faces and
// typed characters become press_button calls.
#pragma once

#include <X11/Xlib.h>

enum EventCode {
    EV_PANEL_EXPOSED = 100,
    EV_REGISTERS_EXPOSED = 101,
    EV_POINTER_ENTERED = 102,
    EV_POINTER_LEFT = 103,
    EV_KEY = 104,
    EV_LEFT_DOWN = 105,
    EV_LEFT_UP = 106,
    EV_MIDDLE_DOWN = 107,
    EV_MIDDLE_UP = 108,
    EV_RIGHT_DOWN = 109,
    EV_RIGHT_UP = 110,
    EV_RESERVED_1 = 111,
    EV_RESERVED_2 = 112,
    EV_QUIT = 113,
    EV_NONE = 114
};

constexpr int NO_KEY_ROW = -1;  // key_row when the key position names no key

struct InputState {
    int held_button;       // down code of the press held on a key, 0 none
    int key_row;           // 0..5 keypad row, 6 for the keyboard-only rows, NO_KEY_ROW for none
    int key_column;        // 0..5
    int key_face;          // KeyFace
    char typed_char;       // character of the last EV_KEY
    int typed_row;         // its BUTTONS row, -1 for none
    int pointer_x;         // pointer position of the last button event
    int pointer_y;
};

extern InputState input;

// Press a BUTTONS row as its key character typed would (the key position then names it); a row
// below 0 presses nothing.
void press_key_row(int row);

// The BUTTONS row the key position names, or -1 when it names none.
int key_position_row();

// Called after each event the loop has handled, when set (by the layer above the front end).
extern void (*after_each_event)();

[[noreturn]] void run_event_loop();
// The next event's EventCode: a queued exposure ahead of everything else, then the queue's head, each
// through the handler of its type.
int next_event();
int collapse_exposures(XEvent* first);
// Another client destroyed one of the program's windows: without the panel the program ends with
// status 1; a register window or digit menu that is gone is made anew when next needed.
void window_destroyed(Window window);
void dispatch_event(int code);
// The hit test of a button press; true when it hit a key face.
bool press_at_pointer(int down_code);
void offer_digit_choice();
void apply_digit_choice(int menu_position, int choice);
