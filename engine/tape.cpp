// The paper tape's lines: each built in a fixed buffer from labels and numbers formatted by the pure
// formatter, and handed to the front end whole.
#include "tape.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "number_format.h"

bool tape_recording;

namespace {

struct LineBuilder {
    char text[TAPE_LINE_SIZE];
    int length;
    int number_start, number_length;
};

LineBuilder line;
bool error_has_line;  // the error state's message is on the tape already

void begin() {
    line.text[0] = '\0';
    line.length = 0;
    line.number_start = line.number_length = 0;
}

void add(const char* text) {
    line.length += static_cast<int>(copy_text(line.text + line.length, TAPE_LINE_SIZE - line.length, text));
}

void add_value(double x) {
    char text[TEXT_SIZE];
    value_to_text(text, TEXT_SIZE, x, current_base(), calc.notation, calc.accuracy);
    add(text);
}

// The display as it stands, without the blanks round it: the number the line shows, or the error.
void add_display() {
    const char* start = calc.display;
    while (*start == ' ') start++;
    line.number_start = line.length;
    add(start);
    while (line.length > line.number_start && line.text[line.length - 1] == ' ') line.text[--line.length] = '\0';
    line.number_length = line.length - line.number_start;
}

// A label of the button table without its padding.
void add_label(const char* label) {
    char trimmed[5];
    std::size_t length = copy_text(trimmed, label);
    while (length > 0 && trimmed[length - 1] == ' ') trimmed[--length] = '\0';
    add(trimmed);
}

const char* operator_name(char op) {
    switch (op) {
        case '+': return "+";
        case '-': return "-";
        case 'x': return "x";
        case '/': return "/";
        case '%': return "%";
        case 'Y': return "y^x";
        case '&': return "AND";
        case '|': return "OR";
        case '^': return "XOR";
        case 'n': return "XNOR";
        default: return nullptr;  // nothing pending, or a trigonometric key
    }
}

void send(int kind) {
    if (calc.error != 0) {
        // The result is the error the display shows: the line is the error's.
        if (kind != TAPE_OPERAND) {
            kind = TAPE_ERROR;
            line.number_length = 0;
        }
        error_has_line = error_has_line || kind == TAPE_ERROR;
    } else {
        error_has_line = false;
    }
    tape_line(line.text, line.number_start, line.number_length, kind);
}

}  // namespace

void tape_operation(char key, char op, bool repeated, double left, double operand) {
    if (!tape_recording) return;
    begin();
    if (key != '=') {
        // The operand, the number on the line; an error that the pending operator met follows it.
        add_value(operand);
        line.number_length = line.length;
        add(" ");
        add(operator_name(key) != nullptr ? operator_name(key) : "?");
        send(TAPE_OPERAND);
        return;
    }
    const char* name = operator_name(op);
    if (repeated && name != nullptr) {
        add_value(left);
        add(" ");
        add(name);
        add(" ");
    }
    add_value(operand);
    add(" = ");
    add_display();
    send(TAPE_RESULT);
}

void tape_function(double argument) {
    if (!tape_recording) return;
    begin();
    const char key = calc.current_key;
    if (key == CTRL_S || key == CTRL_C || key == CTRL_T) {
        if (calc.inv) add("INV ");
        if (calc.hyp) add("HYP ");
    }
    const int row = find_button(key);
    if (row >= 0) add_label(BUTTONS[row].label);
    add(" ");
    add_value(argument);
    add(" = ");
    add_display();
    send(TAPE_FUNCTION);
}

void tape_shift(char direction, int count, double argument) {
    if (!tape_recording) return;
    begin();
    add_value(argument);
    const char shift[5] = {' ', direction, ' ', static_cast<char>('0' + count), '\0'};
    add(shift);
    add(" = ");
    add_display();
    send(TAPE_FUNCTION);
}

void tape_register(const char* name, int number, double value) {
    if (!tape_recording) return;
    begin();
    add(name);
    const char digit[3] = {' ', static_cast<char>('0' + number), '\0'};
    add(digit);
    add(" = ");
    line.number_start = line.length;
    add_value(value);
    line.number_length = line.length - line.number_start;
    send(TAPE_REGISTER);
}

void tape_clear() {
    if (!tape_recording) return;
    begin();
    add("CLEAR");
    send(TAPE_CLEAR);
}

void tape_after_press() {
    if (!tape_recording) return;
    if (calc.error == 0) {
        error_has_line = false;
        return;
    }
    if (error_has_line) return;
    begin();
    add_display();
    line.number_length = 0;
    send(TAPE_ERROR);
}
