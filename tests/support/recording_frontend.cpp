// The recording front end. Each call checks its arguments as the contract states them; what the
// program's front end changes in the engine's state (the window flags, help mode, and the
// formatting of the registers for their window, which can put the calculator into the error
// state) is changed here the same way.
#include "recording_frontend.h"

#include "state_checks.h"

#include "engine/frontend_api.h"
#include "engine/number_format.h"

#include <cstring>

Recording recording;
long call_budget = CALL_BUDGET;
std::jmp_buf budget_trap;

namespace {

void count_call() {
    if (++recording.calls >= call_budget && call_budget != 0) std::longjmp(budget_trap, 1);
}

void repaint_panel() {
    recording.help_shown = 0;
    show_item(ITEM_DISPLAY, calc.display);
    paint_registers();
}

}  // namespace

void reset_recording() {
    recording = Recording{};
    recording.pointer = POINTER_NORMAL;
    copy_text(recording.items[ITEM_BASE], BASE_NAMES[calc.base]);
    copy_text(recording.items[ITEM_DISPLAY], calc.display);
    copy_text(recording.items[ITEM_ANGLE], ANGLE_NAMES[calc.angle]);
    copy_text(recording.items[ITEM_NOTATION], NOTATION_NAMES[calc.notation]);
    copy_text(recording.items[ITEM_HYP], calc.hyp ? "HYP " : "    ");
    copy_text(recording.items[ITEM_INV], calc.inv ? "INV " : "    ");
}

void show_item(int item, const char* text) {
    count_call();
    if (item < 0 || item >= ITEM_COUNT) fuzz_fail("show_item of item %d", item);
    if (text == nullptr) fuzz_fail("show_item of item %d without a text", item);
    if (!terminated(text, TEXT_SIZE)) fuzz_fail("show_item of item %d: a text longer than a field", item);
    copy_text(recording.items[item], text);
}

void paint_registers() {
    count_call();
    if (calc.registers_shown == 0) return;
    // As the register window does: each register's text from the pure formatter, and a register
    // that cannot be shown reported; the number being typed stays as it is.
    for (double r : calc.registers) {
        char text[TEXT_SIZE];
        if (value_to_text(text, TEXT_SIZE, r, calc.base, calc.notation, calc.accuracy) >= TEXT_SIZE ||
            !terminated(text, TEXT_SIZE))
            fuzz_fail("a register's text longer than a field");
        if (!can_show(r)) report_unshowable_value();
    }
}

void paint_key(int key_row, int column, int face, int look) {
    count_call();
    if (key_row < 0 || key_row >= KEYPAD_ROWS || column < 0 || column >= KEYPAD_COLUMNS ||
        (face != FACE_UPPER && face != FACE_LOWER) || (look != KEY_NORMAL && look != KEY_PRESSED))
        fuzz_fail("paint_key(%d, %d, %d, %d)", key_row, column, face, look);
}

void shade_keys_for_base(int base) {
    count_call();
    if (base < BASE_BIN || base > BASE_HEX) fuzz_fail("shade_keys_for_base(%d)", base);
}

void select_pointer(int kind) {
    count_call();
    if (kind != POINTER_HELP && kind != POINTER_NORMAL) fuzz_fail("select_pointer(%d)", kind);
    recording.pointer = kind;
}

void quit_program() {
    count_call();
    recording.quit_requested = 1;
}

void iconify_panel() { count_call(); }

void toggle_register_window() {
    count_call();
    calc.registers_shown = !calc.registers_shown;
    paint_registers();  // the window's exposure
}

void toggle_key_labels() {
    count_call();
    calc.key_labels_shown = !calc.key_labels_shown;
    repaint_panel();
}

void redraw_panel() {
    count_call();
    repaint_panel();
}

void show_help() {
    count_call();
    recording.help_shown = 1;
}

void dismiss_help() {
    count_call();
    if (calc.help_count != 0) calc.help_count++;
    repaint_panel();
    select_pointer(POINTER_NORMAL);
}

RecordedTape recorded_tape;

void reset_tape() { recorded_tape.made = 0; }

void tape_line(const char* text, int number_start, int number_length, int kind) {
    count_call();
    if (text == nullptr || !terminated(text, TAPE_LINE_SIZE)) fuzz_fail("a tape line longer than its field");
    const int length = static_cast<int>(std::strlen(text));
    if (number_start < 0 || number_length < 0 || number_start + number_length > length)
        fuzz_fail("tape line \"%s\": its number at %d, %d characters long", text, number_start, number_length);
    if (kind < TAPE_OPERAND || kind > TAPE_ERROR) fuzz_fail("tape line \"%s\" of kind %d", text, kind);
    if ((kind == TAPE_CLEAR || kind == TAPE_ERROR) != (number_length == 0))
        fuzz_fail("tape line \"%s\" of kind %d with a number %d long", text, kind, number_length);
    RecordedTapeLine& line = recorded_tape.lines[recorded_tape.made++ % RECORDED_TAPE_LINES];
    copy_text(line.text, text);
    copy_text(line.number, static_cast<std::size_t>(number_length) + 1, text + number_start);
    line.kind = kind;
}
