// Modes and shifts: base, notation, HYP and INV, accuracy, and the < and > shifts of the shown
// number's 32-bit word.
#include "modes.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "number_entry.h"
#include "number_format.h"
#include "operators.h"
#include "tape.h"

#include <cstdint>

namespace {

int base_of_key(char key) {
    switch (key) {
        case 'B': return BASE_BIN;
        case 'O': return BASE_OCT;
        case 'H': return BASE_HEX;
        default: return BASE_DEC;  // 'D'
    }
}

bool is_decimal_digit(char key) { return key >= '0' && key <= '9'; }

}  // namespace

void set_base() {
    calc.base = base_of_key(calc.current_key);
    shade_keys_for_base(calc.base);
    show_item(ITEM_BASE, BASE_NAMES[calc.base]);
    show_value(calc.value);
    if (calc.registers_shown) paint_registers();
}

void toggle_mode() {
    switch (calc.current_key) {
        case CTRL_N: toggle_notation(); break;
        case 'h':
            calc.hyp = calc.hyp == 0 ? 1 : 0;
            show_item(ITEM_HYP, calc.hyp ? "HYP " : "    ");
            break;
        case 'i':
            calc.inv = calc.inv == 0 ? 1 : 0;
            show_item(ITEM_INV, calc.inv ? "INV " : "    ");
            break;
        default: break;  // no other key names this action
    }
    if (calc.registers_shown) paint_registers();
}

void toggle_notation() {
    calc.notation = calc.notation == NOTATION_FIX ? NOTATION_SCI : NOTATION_FIX;
    // The key names the notation that its next press selects.
    copy_text(BUTTONS[NOTATION_ROW].label, calc.notation == NOTATION_SCI ? "FIX " : "SCI ");
    show_item(ITEM_NOTATION, NOTATION_NAMES[calc.notation]);
    constexpr KeyPosition key = position_of(NOTATION_ROW);
    paint_key(key.key_row, key.column, FACE_UPPER, KEY_NORMAL);
    paint_key(key.key_row, key.column, FACE_LOWER, KEY_NORMAL);
    show_value(calc.value);
}

void set_accuracy() {
    if (!is_decimal_digit(calc.current_key)) return;
    calc.accuracy = digit_value(calc.current_key);
    paint_registers();
}

// The shown number's word, shifted by one decimal digit's count; the shifted word becomes the
// current value and the operand kept for a repeated "=". A display that shows no number (an error
// message left by MEM) reads as 0.
void shift_value() {
    if (!is_decimal_digit(calc.current_key)) return;
    const int count = digit_value(calc.current_key);  // 0..9
    const double argument = parse_display();
    std::uint32_t w = to_uint32(argument);
    if (calc.pending_key == '<')
        w <<= count;
    else
        w >>= count;
    const double shifted = from_uint32(w);
    copy_text(calc.display, format_value(shifted));
    // Fixed notation shows every digit of a word, so its text reads back as the word itself;
    // the word is kept also where the text is rounded (scientific notation).
    calc.last_operand = shifted;
    calc.value = shifted;
    tape_shift(static_cast<char>(calc.pending_key), count, argument);
}
