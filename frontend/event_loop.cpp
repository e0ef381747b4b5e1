// The event loop: one X event at a time, handed to the handler of its type, which returns an EventCode
// that dispatch_event acts on.
#include "frontend/event_loop.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/key_processing.h"
#include "frontend/digit_chooser.h"
#include "frontend/display_setup.h"
#include "frontend/event_queue.h"
#include "frontend/key_bindings.h"
#include "frontend/key_translation.h"
#include "frontend/panel_drawing.h"
#include "frontend/selection.h"
#include "frontend/tape_window.h"
#include "frontend/window_options.h"
#include "frontend/wm_properties.h"

#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <cstdlib>

InputState input = {0, NO_KEY_ROW, 0, 0, 0, -1, 0, 0};
void (*after_each_event)() = nullptr;

namespace {

// The one writer of the key position.
void set_key_position(const KeyPosition& key) {
    input.key_row = key.key_row;
    input.key_column = key.column;
    input.key_face = key.face;
}

void forget_key_position() { set_key_position(KeyPosition{NO_KEY_ROW, 0, FACE_UPPER}); }

// A left press on the display strip copies, a middle press pastes; true when the press was taken.
bool display_strip_press(const XButtonEvent* press) {
    if (press->button != Button1 && press->button != Button2) return false;
    if (help_shown() || input.held_button != 0) return false;
    if (!in_display_strip(press->x, press->y)) return false;
    if (press->button == Button1)
        copy_display(press->time);
    else
        request_paste(press->time);
    return true;
}

int button_code(const XButtonEvent* event, int first_code) {
    input.pointer_x = event->x;
    input.pointer_y = event->y;
    switch (event->button) {
        case Button1: return first_code;
        case Button2: return first_code + 2;
        case Button3: return first_code + 4;
        default: return EV_NONE;
    }
}

// ---- The handlers, one per X event type ----

// A key press is read for its key alone: a key typed over the digit menu is the panel's as well.
int on_key_press(XEvent* event) {
    XKeyEvent* key = &event->xkey;
    TranslatedKey typed = translate_key(key);
    if (tape_scroll_key(typed.keysym)) return EV_NONE;
    if (typed.binding != nullptr) {
        // Over a help text the combination ends help, as any key does, and does nothing else.
        if (help_shown())
            press_button(HELP_ROW);
        else if (typed.binding->action != nullptr)
            typed.binding->action(key);
        else
            press_key_row(typed.row);
        return EV_NONE;
    }
    if (typed.keysym == XK_Shift_L || typed.keysym == XK_Shift_R || typed.character < 0) return EV_NONE;
    input.typed_char = static_cast<char>(typed.character);
    input.typed_row = typed.row;
    return EV_KEY;
}

int on_button_press(XEvent* event) {
    if (tape_button(&event->xbutton)) return EV_NONE;
    if (display_strip_press(&event->xbutton)) return EV_NONE;
    return button_code(&event->xbutton, EV_LEFT_DOWN);
}

int on_button_release(XEvent* event) {
    if (tape_button(&event->xbutton)) return EV_NONE;
    return button_code(&event->xbutton, EV_LEFT_UP);
}
int on_enter(XEvent* event) {
    if (tape_crossing(&event->xcrossing)) return EV_NONE;
    if (event->xcrossing.window == frontend.panel_window) pointer_entered_panel();
    return EV_POINTER_ENTERED;
}
int on_leave(XEvent* event) { return tape_crossing(&event->xcrossing) ? EV_NONE : EV_POINTER_LEFT; }
int on_expose(XEvent* event) { return collapse_exposures(event); }
int on_visibility(XEvent* event) {
    tape_visibility(&event->xvisibility);
    return EV_NONE;
}

int on_client_message(XEvent* event) {
    switch (window_manager_message(&event->xclient)) {
        case PROTOCOL_CLOSE_PANEL: std::exit(0);
        case PROTOCOL_CLOSE_REGISTERS:
            // The close button of the register window hides it, as MEM does.
            if (calc.registers_shown) toggle_register_window();
            return EV_NONE;
        case PROTOCOL_CLOSE_TAPE:
            if (tape.shown) toggle_tape_window();
            return EV_NONE;
        case PROTOCOL_NONE: return EV_NONE;
    }
    return EV_NONE;
}

int on_selection_request(XEvent* event) {
    answer_selection_request(&event->xselectionrequest);
    return EV_NONE;
}

int on_selection_clear(XEvent* event) {
    selection_cleared(&event->xselectionclear);
    return EV_NONE;
}

int on_selection_notify(XEvent* event) {
    selection_arrived(&event->xselection);
    return EV_NONE;
}

// The keyboard map changed (another layout, xmodmap): the next keys are read with the new one.
// Only the server's own word counts: another client's made-up ones would each cost a refetch of
// the whole map.
int on_mapping_notify(XEvent* event) {
    if (!event->xmapping.send_event) keyboard_map_changed(&event->xmapping);
    return EV_NONE;
}

int on_destroy(XEvent* event) {
    // Only the server's own word counts: any client may send a DestroyNotify naming our windows.
    if (!event->xdestroywindow.send_event) window_destroyed(event->xdestroywindow.window);
    return EV_NONE;
}

using EventHandler = int (*)(XEvent* event);

// Event types without a handler (KeyRelease among them) are EV_NONE.
constexpr std::array<EventHandler, LASTEvent> make_handlers() {
    std::array<EventHandler, LASTEvent> handler{};
    // event type                handler
    handler[KeyPress] = on_key_press;
    handler[ButtonPress] = on_button_press;
    handler[ButtonRelease] = on_button_release;
    handler[EnterNotify] = on_enter;
    handler[LeaveNotify] = on_leave;
    handler[Expose] = on_expose;
    handler[VisibilityNotify] = on_visibility;
    handler[ClientMessage] = on_client_message;
    handler[SelectionRequest] = on_selection_request;
    handler[SelectionClear] = on_selection_clear;
    handler[SelectionNotify] = on_selection_notify;
    handler[MappingNotify] = on_mapping_notify;
    handler[DestroyNotify] = on_destroy;
    return handler;
}
constexpr std::array<EventHandler, LASTEvent> HANDLERS = make_handlers();
static_assert(HANDLERS[KeyRelease] == nullptr);

}  // namespace

void press_key_row(int row) {
    if (row < 0) return;
    // A press held on a face keeps its position: its release still presses that face and
    // restores its look, whatever is typed meanwhile. A press held over a help text is on no
    // face: the key ends help itself, and that press's release has nothing left to do.
    if (input.held_button == 0)
        set_key_position(position_of(row));
    else if (input.key_row == NO_KEY_ROW)
        input.held_button = 0;
    press_button(row);
}

int key_position_row() {
    if (input.key_row < 0 || input.key_row > KEYBOARD_ROW) return -1;
    int row = row_of(input.key_row, input.key_column, input.key_face);
    return row >= 0 && row < BUTTON_COUNT ? row : -1;
}

void run_event_loop() {
    for (;;) {
        dispatch_event(next_event());
        if (after_each_event != nullptr) after_each_event();
    }
}

int next_event() {
    XEvent event;
    take_next_event(&event);
    if (event.type < 0 || event.type >= LASTEvent || HANDLERS[event.type] == nullptr) return EV_NONE;
    return HANDLERS[event.type](&event);
}

void window_destroyed(Window window) {
    if (window == None) return;
    note_window_gone(window);
    if (window == frontend.panel_window) {
        std::fprintf(stderr, "%s: the panel window was destroyed\n", window_options.program_name);
        std::exit(1);
    }
    if (window == frontend.register_window) {
        // The next MEM makes a new one.
        frontend.register_window = None;
        calc.registers_shown = 0;
    }
    if (window == digit_menu_window()) forget_digit_menu();
    if (window == tape_window()) tape_window_gone();
}

int collapse_exposures(XEvent* first) {
    int panel_count = 0, register_count = 0, tape_count = 0;
    XEvent event = *first;
    for (;;) {
        if (event.type == Expose && event.xexpose.count == 0) {
            if (event.xexpose.window == frontend.panel_window) panel_count++;
            if (event.xexpose.window == frontend.register_window) register_count++;
            if (event.xexpose.window == tape_window() && tape_window() != None) tape_count++;
        }
        if (!take_queued_exposure(&event)) break;
    }
    if (register_count != 0 && calc.registers_shown) paint_registers();
    if (tape_count != 0) paint_tape();
    if (panel_count != 0) tape_panel_exposed();
    return panel_count != 0 ? EV_PANEL_EXPOSED : EV_NONE;
}

void dispatch_event(int code) {
    switch (code) {
        case EV_PANEL_EXPOSED:
            // Under a help text the panel shows that text again: the next key or click still dismisses
            // it, and the user must see what that key will do.
            if (help_shown()) {
                repaint_help();
                break;
            }
            paint_panel(false);
            show_item(ITEM_BASE, BASE_NAMES[calc.base & 3]);
            show_item(ITEM_ANGLE,
                      ANGLE_NAMES[calc.angle >= ANGLE_DEG && calc.angle <= ANGLE_RAD ? calc.angle : ANGLE_DEG]);
            break;
        case EV_REGISTERS_EXPOSED: paint_registers(); break;
        case EV_POINTER_ENTERED: break;
        case EV_POINTER_LEFT: {
            int row = key_position_row();
            if (!help_shown() && row >= 0 && row < FACE_ROWS) {
                paint_key(input.key_row, input.key_column, input.key_face, KEY_NORMAL);
                if (input.key_face == FACE_UPPER) paint_key(input.key_row, input.key_column, FACE_LOWER, KEY_NORMAL);
            }
            input.held_button = 0;
            break;
        }
        case EV_KEY: press_key_row(input.typed_row); break;
        case EV_LEFT_DOWN:
        case EV_MIDDLE_DOWN:
            press_at_pointer(code);
            break;
        case EV_RIGHT_DOWN:
            if (press_at_pointer(code)) offer_digit_choice();
            break;
        case EV_LEFT_UP:
        case EV_MIDDLE_UP:
        case EV_RIGHT_UP: {
            if (input.held_button != code - 1) break;
            int row = key_position_row();
            if (!help_shown() && row >= 0 && row < FACE_ROWS)
                paint_key_press(input.key_row, input.key_column, input.key_face, KEY_NORMAL);
            input.held_button = 0;
            press_button(row >= 0 ? row : HELP_ROW);
            break;
        }
        case EV_QUIT: std::exit(0);
        case EV_RESERVED_1:
        case EV_RESERVED_2:
        case EV_NONE:
        default: break;
    }
}

bool press_at_pointer(int down_code) {
    if (input.held_button != 0) return false;  // one held press at a time
    if (help_shown()) {
        forget_key_position();          // a help text covers the keypad: the press is on no face
        input.held_button = down_code;  // and its release ends help mode
        return false;
    }
    KeyPosition key{};
    if (!key_at(input.pointer_x, input.pointer_y, &key)) {
        forget_key_position();
        return false;
    }
    set_key_position(key);
    paint_key_press(key.key_row, key.column, key.face, KEY_PRESSED);
    input.held_button = down_code;
    return true;
}

void offer_digit_choice() {
    // In the error state the keypad is locked and none of the eight keys would be taken: no menu
    // either, and the release goes to press_button, which refuses it, as for the other buttons.
    if (calc.error != 0) return;
    int row = key_position_row();
    if (row < 0) return;
    int key = BUTTONS[row].key;
    for (int p = 0; p < 8; p++) {
        if (MENU_KEYS[p] != key) continue;
        int choice = choose_digit(p);
        if (choice >= 1 && choice <= 10) apply_digit_choice(p, choice);
        return;
    }
}

void apply_digit_choice(int menu_position, int choice) {
    if (menu_position < 0 || menu_position >= 8 || choice < 1 || choice > 10) return;
    // Refused in the error state, as the key itself is: the press stays held for its release.
    if (calc.error != 0) return;
    choose_second_key(MENU_KEYS[menu_position], MENU_DIGITS[choice - 1][0]);
    input.held_button = 0;
    int row = key_position_row();
    if (row >= 0 && row < FACE_ROWS) paint_key_press(input.key_row, input.key_column, input.key_face, KEY_NORMAL);
}
