// The pasted-text filter: mantissa digits valid in the base with one point, an exponent and the signs are
// typed through press_button, as a user function replays keys; everything else is skipped.
#include "frontend/paste_filter.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"

namespace {

void press_key_character(int c) {
    int row = find_button(c);
    if (row >= 0) press_button(row);
}

int max_digit() { return RADIX[calc.base & 3] - 1; }

// The digit value of a pasted character, upper-case hexadecimal letters included, or -1.
int pasted_digit(char c) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    int d = digit_value(static_cast<unsigned char>(c));
    return d >= 0 && d <= max_digit() ? d : -1;
}

}  // namespace

bool paste_accepted() { return calc.pending_key == 0 && !help_shown() && calc.error == 0; }

void type_pasted_text(const char* text, int length) {
    if (length < 0 || length > PASTE_TEXT_MAX) return;
    if (!paste_accepted()) return;
    // One comma and no point: the comma is the point, as many countries write it ("3,5"); else
    // commas group digits ("1,234.5") and are skipped with the rest.
    int commas = 0, points = 0;
    for (int i = 0; i < length; i++) {
        commas += text[i] == ',';
        points += text[i] == '.';
    }
    char point_mark = commas == 1 && points == 0 ? ',' : '.';

    // Pick out the number: mantissa digits with one point, then an exponent, and the signs.
    char mantissa[PASTE_TEXT_MAX + 1];
    char exponent[PASTE_TEXT_MAX + 1];
    int mantissa_length = 0, exponent_length = 0;
    bool negative = false, point = false, in_exponent = false, exponent_negative = false;
    for (int i = 0; i < length; i++) {
        char c = text[i];
        char next = i + 1 < length ? text[i + 1] : '\0';
        bool sign_follows = next == '+' || next == '-';
        if (!in_exponent) {
            // In hexadecimal e is a digit: it starts an exponent only with a sign after it.
            bool marks_exponent = (c == 'e' || c == 'E') && mantissa_length > 0 &&
                                  (sign_follows || (calc.base != BASE_HEX && pasted_digit(next) >= 0));
            if (marks_exponent) {
                in_exponent = true;
                if (sign_follows) {
                    exponent_negative = next == '-';
                    i++;
                }
            } else if (pasted_digit(c) >= 0) {
                mantissa[mantissa_length++] = DIGITS[pasted_digit(c)];
            } else if (c == point_mark && !point) {
                point = true;
                mantissa[mantissa_length++] = '.';
            } else if (c == '-' && mantissa_length == 0) {
                negative = true;
            }
        } else if (pasted_digit(c) >= 0) {
            exponent[exponent_length++] = DIGITS[pasted_digit(c)];
        }
    }
    bool has_digit = false;
    for (int i = 0; i < mantissa_length; i++) has_digit = has_digit || mantissa[i] != '.';
    if (!has_digit) return;

    for (int i = 0; i < mantissa_length; i++) press_key_character(mantissa[i]);
    if (in_exponent) {
        press_key_character('E');
        for (int i = 0; i < exponent_length; i++) press_key_character(exponent[i]);
        // CHS during exponent entry turns the exponent's sign and finishes the entry; a
        // positive exponent is finished by ABS, which leaves the positive value as it is.
        press_key_character(exponent_negative ? 'C' : 'U');
    }
    if (negative) press_key_character('C');
}
