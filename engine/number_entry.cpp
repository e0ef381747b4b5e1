// Number entry: the display text is the master copy of the number being typed; after every edit
// it is shown and read back into `value` by parse_display, in 80-bit extended precision.
#include "number_entry.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "tape.h"

#include <cmath>
#include <cstring>

const int MAX_DIGIT[4] = {1, 7, 9, 15};
const int MAX_ENTRY_LENGTH[4] = {32, 15, 12, 12};

namespace {

int display_length() { return static_cast<int>(strnlen(calc.display, TEXT_SIZE - 1)); }

// The display character at i, or the terminator beyond the field.
char display_at(int i) { return i >= 0 && i < TEXT_SIZE - 1 ? calc.display[i] : '\0'; }

void append_display(const char* text) {
    int length = display_length();
    copy_text(calc.display + length, static_cast<std::size_t>(TEXT_SIZE - length), text);
}

void show_display() {
    show_item(ITEM_DISPLAY, calc.display);
    calc.value = parse_display();
}

bool is_entry_digit(char c) {
    int d = digit_value(static_cast<unsigned char>(c));
    return d >= 0 && d <= MAX_DIGIT[current_base()];
}

// The display holds a number being typed: digits of the base with at most one point, then
// optionally a blank, the exponent's sign and its digits.
bool display_holds_entry() {
    if (calc.new_entry) return false;
    int i = 0;
    int points = 0;
    for (; display_at(i) != '\0' && display_at(i) != ' '; i++) {
        char c = display_at(i);
        if (c == '.') {
            if (++points > 1) return false;
        } else if (!is_entry_digit(c)) {
            return false;
        }
    }
    if (display_at(i) == '\0') return true;
    i++;  // the blank
    if (display_at(i) != '+' && display_at(i) != '-') return false;
    for (i++; display_at(i) != '\0'; i++)
        if (!is_entry_digit(display_at(i))) return false;
    return true;
}

// The display becomes the first character of a new number.
void start_number(const char* text) {
    copy_text(calc.display, text);
    calc.new_entry = 0;
    calc.point_typed = 0;
    calc.exponent_entry = 0;
}

// The "e" of scientific notation at i: an "e" followed by a sign, or any "e" outside
// hexadecimal, where it cannot be a digit (bsp may have taken away the sign behind it).
bool exponent_mark(int i) {
    if (display_at(i) != 'e') return false;
    return display_at(i + 1) == '+' || display_at(i + 1) == '-' || current_base() != BASE_HEX;
}

// Digit value of the mantissa character at i, -1 at the exponent mark.
int mantissa_digit(int i) {
    if (exponent_mark(i)) return -1;
    return digit_value(static_cast<unsigned char>(display_at(i)));
}

// Exponent digits from i on, in the base; far beyond any power a double can hold it stops growing.
long long exponent_digits(int i, int radix) {
    long long e = 0;
    for (int d; (d = digit_value(static_cast<unsigned char>(display_at(i)))) >= 0; i++)
        if (e < 100000000) e = e * radix + d;
    return e;
}

double apply_exponent(double value, int radix, bool negative, long long e) {
    long double p = std::pow(static_cast<long double>(radix), static_cast<long double>(negative ? -e : e));
    return static_cast<double>(static_cast<long double>(value) * p);
}

// The display holds a number, typed or formatted: digits of the base, the point, signs, the blank
// of a typed exponent and the "e" of scientific notation. An error message ("div: OVERFLOW
// error") stays in the display after a key such as MEM ends the error state, and it holds none.
bool display_holds_number() {
    const int radix = RADIX[current_base()];
    for (int i = 0; display_at(i) != '\0'; i++) {
        const char c = display_at(i);
        if (c == '.' || c == '-' || c == '+' || c == ' ' || c == 'e') continue;
        const int d = digit_value(static_cast<unsigned char>(c));
        if (d < 0 || d >= radix) return false;
    }
    return true;
}

}  // namespace

double parse_display() {
    // The letters of a message are no digits, whatever bsp has left of it.
    if (!display_holds_number()) return 0;
    const int base = current_base();
    const int radix = RADIX[base];
    int i = 0;
    bool negative = false;
    if (display_at(i) == '-') {
        negative = true;
        i++;
    }
    double value = 0;
    for (int d; (d = mantissa_digit(i)) >= 0; i++)
        value = static_cast<double>(static_cast<long double>(value) * radix + d);
    if (display_at(i) == '.') {
        i++;
        long double power = 1;
        for (int k = 1, d; (d = mantissa_digit(i)) >= 0; i++, k++) {
            power = k <= 10 ? static_cast<long double>(POWERS[k][base]) : power * radix;
            value = static_cast<double>(static_cast<long double>(value) + d / power);
        }
    }
    if (exponent_mark(i)) {
        // Scientific notation as format_value writes it: the exponent always applies.
        i++;
        bool exponent_negative = display_at(i) == '-';
        if (display_at(i) == '+' || display_at(i) == '-') i++;
        value = apply_exponent(value, radix, exponent_negative, exponent_digits(i, radix));
    } else {
        while (display_at(i) == ' ') i++;
        if (display_at(i) != '\0') {
            bool exponent_negative = display_at(i) == '-';
            long long e = exponent_digits(i + 1, radix);
            if (calc.exponent_entry) value = apply_exponent(value, radix, exponent_negative, e);
        }
    }
    return negative ? -value : value;
}

void enter_digit() {
    const int base = current_base();
    int key = static_cast<unsigned char>(calc.current_key);
    int d = key - '0';
    if (base == BASE_HEX && key >= 'a' && key <= 'f') d = key - 'a' + 10;
    if (d < 0 || d > MAX_DIGIT[base]) return;
    const char text[2] = {static_cast<char>(key), '\0'};
    if (!display_holds_entry())
        start_number(text);
    else if (display_length() < MAX_ENTRY_LENGTH[base])
        append_display(text);
    show_display();
    calc.number_typed = 1;
}

void enter_point() {
    if (!display_holds_entry()) {
        start_number(".");
    } else if (!calc.point_typed && display_length() < MAX_ENTRY_LENGTH[current_base()]) {
        append_display(".");
    }
    calc.point_typed = 1;
    show_display();
}

void enter_exponent() {
    if (!calc.number_typed || !display_holds_entry()) {
        copy_text(calc.display, "1.0 +");
        calc.point_typed = 1;
        calc.number_typed = 1;
        calc.new_entry = 0;
    } else if (!calc.point_typed) {
        append_display(". +");
        calc.point_typed = 1;
    } else if (!calc.exponent_entry) {
        append_display(" +");
    }
    calc.exponent_entry = 1;
    const char* sign = std::strchr(calc.display, '+');
    calc.exponent_sign = sign ? static_cast<int>(sign - calc.display) : -1;
    show_display();
}

void backspace() {
    int length = display_length();
    if (length > 0) {
        length--;
        if (calc.display[length] == '.') calc.point_typed = 0;
        calc.display[length] = '\0';
    }
    if (calc.exponent_entry && std::strchr(calc.display, '+') == nullptr) {
        calc.exponent_entry = 0;
        if (length > 0) {
            length--;
            if (calc.display[length] == '.') calc.point_typed = 0;
            calc.display[length] = '\0';
        }
        show_item(ITEM_OP, "");
    }
    show_display();
}

void flip_exponent_sign() {
    int at = calc.exponent_sign;
    if (at >= 0 && at < display_length()) calc.display[at] = calc.display[at] == '+' ? '-' : '+';
    show_display();
    calc.exponent_entry = 0;
}

void clear_all() {
    clear_entry();
    reset_calculation();
    tape_clear();
}

void clear_entry() {
    calc.point_typed = 0;
    calc.new_entry = 1;
    calc.exponent_entry = 0;
    copy_text(calc.display, "0.");
    for (int k = 0; k < calc.accuracy && k < 9; k++) append_display("0");
    show_item(ITEM_DISPLAY, calc.display);
    calc.inv = 0;
    calc.hyp = 0;
    show_item(ITEM_HYP, "    ");
    show_item(ITEM_INV, "    ");
    calc.value = 0;
}

void reset_calculation() {
    calc.error = 0;
    calc.pending_operator = '?';
    calc.previous_key = '?';
    calc.result = 0;
    calc.last_operand = 0;
    calc.number_typed = 0;
}
