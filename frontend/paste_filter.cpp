// The pasted-text filter: mantissa digits valid in the base with one point, an exponent and the signs are
// typed through press_button, as a user function replays keys; everything else is skipped. A text
// with a second point inside one written number is refused whole.
#include "frontend/paste_filter.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "frontend/preferences.h"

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

// The minus signs other programs put on the clipboard, in their UTF-8 bytes: each is read as '-'.
constexpr int MINUS_SIGN_BYTES = 3;
constexpr char MINUS_SIGNS[][MINUS_SIGN_BYTES + 1] = {
    /* bytes              character */
    "\xe2\x88\x92",  // U+2212 MINUS SIGN
    "\xef\xb9\xa3",  // U+FE63 SMALL HYPHEN-MINUS
    "\xef\xbc\x8d",  // U+FF0D FULLWIDTH HYPHEN-MINUS
};
static_assert(sizeof MINUS_SIGNS / sizeof MINUS_SIGNS[0] == 3, "one row a sign");
static_assert(sizeof MINUS_SIGNS[0] == MINUS_SIGN_BYTES + 1, "three bytes a sign");

bool minus_sign_at(const char* text, int length, int i) {
    if (length - i < MINUS_SIGN_BYTES) return false;
    for (const char* sign : MINUS_SIGNS)
        if (text[i] == sign[0] && text[i + 1] == sign[1] && text[i + 2] == sign[2]) return true;
    return false;
}

// The text with every other minus sign made '-'; the length of what is left.
int plain_minus_signs(const char* text, int length, char (&plain)[PASTE_TEXT_MAX + 1]) {
    int plain_length = 0;
    for (int i = 0; i < length; i++) {
        if (minus_sign_at(text, length, i)) {
            plain[plain_length++] = '-';
            i += MINUS_SIGN_BYTES - 1;
        } else {
            plain[plain_length++] = text[i];
        }
    }
    return plain_length;
}

// The mark that groups digits when `point_mark` is the point: the other one of '.' and ',' when the
// point is the separator shown, none when a lone other mark was taken for the point.
char grouping_mark(char point_mark) {
    if (point_mark != preferences.separator) return '\0';
    return point_mark == '.' ? ',' : '.';
}

// A character of a written number: a digit 0-9 (and a-f in hexadecimal), the point, or a mark that
// groups digits.
bool in_number_run(char c, char point_mark) {
    bool hex_letter = calc.base == BASE_HEX && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    char grouping = grouping_mark(point_mark);
    return (c >= '0' && c <= '9') || hex_letter || c == point_mark || (grouping != '\0' && c == grouping);
}

// Whether a run of such characters holds a second point: an address ("192.168.1.1"), a version
// ("1.2.3") or a date, which is no number at all.
bool second_point_in_a_run(const char* text, int length, char point_mark) {
    int points = 0;
    for (int i = 0; i < length; i++) {
        if (!in_number_run(text[i], point_mark)) points = 0;
        else if (text[i] == point_mark && ++points == 2) return true;
    }
    return false;
}

}  // namespace

bool paste_accepted() { return calc.pending_key == 0 && !help_shown() && calc.error == 0; }

bool type_pasted_text(const char* pasted, int pasted_length) {
    if (pasted_length < 0 || pasted_length > PASTE_TEXT_MAX) return false;
    if (!paste_accepted()) return false;
    char text[PASTE_TEXT_MAX + 1];
    int length = plain_minus_signs(pasted, pasted_length, text);
    // The separator shown is the point, and the other mark groups digits and is skipped with the
    // rest; but one of the other mark with none of the separator is the point, as the other
    // convention writes it ("3,5" with '.', "3.5" with ',').
    int commas = 0, points = 0;
    for (int i = 0; i < length; i++) {
        commas += text[i] == ',';
        points += text[i] == '.';
    }
    const bool comma_shown = preferences.separator == ',';
    const int others = comma_shown ? points : commas, own = comma_shown ? commas : points;
    const char other_mark = comma_shown ? '.' : ',';
    char point_mark = others == 1 && own == 0 ? other_mark : preferences.separator;
    if (second_point_in_a_run(text, length, point_mark)) return false;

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
    if (!has_digit) return false;

    for (int i = 0; i < mantissa_length; i++) press_key_character(mantissa[i]);
    if (in_exponent) {
        press_key_character('E');
        for (int i = 0; i < exponent_length; i++) press_key_character(exponent[i]);
        // CHS during exponent entry turns the exponent's sign and finishes the entry; a
        // positive exponent is finished by ABS, which leaves the positive value as it is.
        press_key_character(exponent_negative ? 'C' : 'U');
    }
    if (negative) press_key_character('C');
    return true;
}
