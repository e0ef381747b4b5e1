// press_button and the two-key dispatcher.
#include "key_processing.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "modes.h"
#include "number_format.h"
#include "registers.h"
#include "tape.h"

const char ERROR_KEYS[7] = {'M', 'K', '?', KEY_DEL, 'q', 'o', CTRL_L};

int normalise_key(int key) {
    switch (key) {
        case 'X':
        case '*': return 'x';
        case CTRL_M: return '=';
        case 'Q': return 'q';
        default: return key;
    }
}

namespace {

bool is_error_key(int key) {
    for (char k : ERROR_KEYS)
        if (k == key) return true;
    return false;
}

}  // namespace

void press_button(int row) {
    if (row < 0 || row >= BUTTON_COUNT) return;
    calc.current_key = static_cast<char>(normalise_key(BUTTONS[row].key));
    if (calc.error != 0) {
        if (!is_error_key(calc.current_key) && calc.pending_key != '?') return;
        calc.error = 0;
    }
    if (calc.pending_key != 0) row = find_button(calc.pending_key);
    if (row < 0) return;  // cannot happen: every pending key is a row's key
    const ButtonDef& button = BUTTONS[row];
    switch (button.opind) {
        case OPIND_SHOW: show_item(ITEM_OP, button.label); break;
        case OPIND_CLEAR: show_item(ITEM_OP, ""); break;
        case OPIND_KEEP: break;
    }
    button.action();
    tape_after_press();
}

void two_key_action() {
    if (calc.base != BASE_DEC) shade_keys_for_base(BASE_DEC);
    switch (calc.pending_key) {
        case '<':
        case '>': shift_value(); break;
        case CTRL_F:
            run_function();
            // A "?" that the function's keys left open stays open, as if those keys had been typed:
            // its help text stays shown or it goes on waiting for its key, under the help pointer.
            if (calc.pending_key == '?') return;
            break;
        case CTRL_E: exchange_register(); break;
        case '#': recall_constant(); break;
        case 'A': set_accuracy(); break;
        case '?':
            if (help_shown()) {
                calc.key_mode = '=';  // the key after a help text dismisses it
                dismiss_help();
                break;
            }
            show_help();
            calc.key_mode = '?';
            return;
        case 'r':
        case 's':
            store_recall();
            if (is_store_prefix(calc.key_mode)) return;
            break;
        case 0:
            calc.pending_key = calc.current_key;
            calc.key_mode = '=';
            if (calc.pending_key == '?') {
                select_pointer(POINTER_HELP);
                if (calc.help_count <= 1) two_key_action();
            }
            return;
        default: break;  // every two-key row is listed above
    }
    show_value(calc.value);
    show_item(ITEM_OP, calc.error != 0 ? "CLR" : "");
    calc.pending_key = 0;
    shade_keys_for_base(calc.base);
}

void choose_second_key(int first_key, int second_key) {
    // A choice would run its operation past the error lock, on the error text, and change the
    // value and the display text while the display goes on showing the error.
    if (calc.error != 0) return;
    int row = find_button(first_key);
    if (row < 0 || BUTTONS[row].action != two_key_action) return;
    calc.pending_key = static_cast<unsigned char>(first_key);
    // The chosen key starts its operation afresh, as its own press would: a store-arithmetic
    // prefix left by a store that was waiting for its register digit would otherwise keep a
    // chosen RCL waiting for ever and add into the register of a chosen STO.
    calc.key_mode = '=';
    calc.current_key = static_cast<char>(second_key);
    two_key_action();
}

void drop_pending_key() { calc.pending_key = 0; }
