// The event loop: X events become EventCodes, key faces and typed characters become press_button calls.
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

struct InputState {
    int held_button;       // down code of the press held on a key, 0 none
    int key_row;           // 0..5 keypad row, 6 for the keyboard-only rows
    int key_column;        // 0..5
    int key_face;          // KeyFace
    char typed_char;       // character of the last EV_KEY
    int pointer_x;         // pointer position of the last key or button event
    int pointer_y;
};

extern InputState input;

[[noreturn]] void run_event_loop();
int next_event();
int collapse_exposures(XEvent* first);
void dispatch_event(int code);
void press_at_pointer(int down_code);
void offer_digit_choice();
int choose_digit(int menu_position);
void apply_digit_choice(int menu_position, int choice);
