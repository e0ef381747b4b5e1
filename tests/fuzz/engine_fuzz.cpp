// Fuzz target: key sequences through press_button, on the engine alone with the recording front end
// (no X), so that it runs many times faster than the targets through the X server.
// When the input holds a NUL byte, the bytes before it set up the calculator: the first one chooses
// help_count (byte % 3: no help file, help not dismissed yet, dismissed), and the lines after it
// ('\n' between them) are the key characters of user functions 0 to 9, taken as they are. The
// bytes after the NUL (or the whole input, when it has none) are presses: a byte below 0x80 is a
// key character (its row, or none), a byte from 0x80 up is the row (byte - 0x80) - 20 itself, so
// rows below 0 and above 76 are pressed too. QUIT ends the input.
// After every press it checks the invariants of the other targets, and:
//  - outside help, the display item shows the display text; the status items show the modes;
//  - a help text is shown exactly while key_mode is '?', and the help pointer exactly while "?"
//    waits for its key or explains one (pending_key '?');
//  - the display text reads back to `value` as parse_display reads it: exactly while a number is
//    typed, and within half a unit of the last place shown for a finished number;
//  - the error lock: in the error state, a key that the lock refuses changes nothing at all;
//  - the paper tape: the "=" line that a press of "=" made shows the number the display shows after
//    it (a FUN's later keys may change the display after an "=" among them).
#include "support/recording_frontend.h"
#include "support/state_checks.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/key_processing.h"
#include "engine/number_entry.h"
#include "engine/tape.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

CalcState pristine_calc;
std::array<ButtonDef, BUTTON_COUNT> pristine_buttons;

bool refused_by_error_lock(int row) {
    if (calc.error == 0 || calc.pending_key == '?' || row < 0 || row >= BUTTON_COUNT) return false;
    const int key = normalise_key(BUTTONS[row].key);
    for (char k : ERROR_KEYS)
        if (k == key) return false;
    return true;
}

void set_up(const uint8_t* data, size_t size) {
    if (size == 0) return;
    calc.help_count = data[0] % 3;
    int n = 0;
    size_t start = 1;
    for (size_t i = 1; i <= size && n < REGISTER_COUNT; i++) {
        if (i < size && data[i] != '\n') continue;
        char keys[TEXT_SIZE] = "";
        const size_t length = i - start < TEXT_SIZE - 1 ? i - start : TEXT_SIZE - 1;
        std::memcpy(keys, data + start, length);  // the set-up holds no NUL: it ends at the first
        copy_text(calc.function_keys[n++], keys);
        start = i + 1;
    }
}

bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

int radix_now() { return RADIX[calc.base]; }

// The display holds digits of the base, signs, the point, blanks and the "e" of scientific notation.
bool display_holds_number() {
    for (const char* c = calc.display; *c != '\0'; c++) {
        if (*c == '.' || *c == '-' || *c == '+' || *c == ' ' || *c == 'e') continue;
        const int d = digit_value(static_cast<unsigned char>(*c));
        if (d < 0 || d >= radix_now()) return false;
    }
    return true;
}

// A finished number's text against the value it shows. The text is read exactly (in long double):
// parse_display must read it as that number rounded to a double, and that number must lie within
// half a unit of the last place shown from the value (a whole unit where the fixed field is too
// narrow for the accuracy's places and the digits past it are cut). A mantissa rounded up near the
// top of the range may name a number beyond the largest double; parse_display reads that as infinity.
void check_finished_number(const char* where, double shown) {
    const char* text = calc.display;
    const long double radix = radix_now();
    const bool hex = calc.base == BASE_HEX;
    const char* c = text;
    const bool negative = *c == '-';
    if (negative) c++;
    long double mantissa = 0;
    int places = -1;  // none: no point
    for (; *c != '\0' && !(*c == 'e' && (!hex || c[1] == '+' || c[1] == '-')); c++) {
        const int d = digit_value(static_cast<unsigned char>(*c));
        if (*c == '.') {
            places = 0;
        } else if (d >= 0) {
            mantissa = mantissa * radix + d;
            if (places >= 0) places++;
        } else {
            return;  // blanks and signs of a typed exponent: read back exactly, checked by the caller
        }
    }
    if (places < 0) places = 0;
    long exponent = 0;
    if (*c == 'e') {
        const bool negative_exponent = c[1] == '-';
        for (c += (c[1] == '+' || c[1] == '-') ? 2 : 1; digit_value(static_cast<unsigned char>(*c)) >= 0; c++)
            if (exponent < 100000) exponent = exponent * static_cast<long>(radix) + digit_value(static_cast<unsigned char>(*c));
        if (negative_exponent) exponent = -exponent;
    }
    const long double unit = std::pow(radix, static_cast<long double>(exponent - places));
    long double exact = mantissa * unit;
    if (negative) exact = -exact;
    const long double largest = std::numeric_limits<double>::max();
    const bool read_right = std::fabs(exact) > largest
                                ? std::isinf(shown)
                                : std::fabs(shown - exact) <= std::fabs(exact) * 0x1p-45L + 0x1p-1074L;
    if (!read_right)
        fuzz_fail("after %s: parse_display reads the display \"%s\" as %.17g, but it says %.17Lg", where, text, shown,
                  exact);
    const long double allowed = unit * (places < calc.accuracy ? 1 : 0.5L) * (1 + 1e-9L) +
                                std::fabs(static_cast<long double>(calc.value)) * 0x1p-45L;
    if (!(std::fabs(exact - calc.value) <= allowed))
        fuzz_fail("after %s: the display \"%s\" shows %.17Lg, but the value is %.17g (accuracy %d, base %d)", where,
                  text, exact, calc.value, calc.accuracy, calc.base);
}

void check_after(const char* where) {
    check_state_fields(where);
    if (calc.key_mode != '?' && std::strcmp(recording.items[ITEM_DISPLAY], calc.display) != 0)
        fuzz_fail("after %s: the display shows \"%s\" but its text is \"%s\"", where, recording.items[ITEM_DISPLAY],
                  calc.display);
    if (std::strcmp(recording.items[ITEM_BASE], BASE_NAMES[calc.base]) != 0 ||
        std::strcmp(recording.items[ITEM_ANGLE], ANGLE_NAMES[calc.angle]) != 0 ||
        std::strcmp(recording.items[ITEM_NOTATION], NOTATION_NAMES[calc.notation]) != 0 ||
        std::strcmp(recording.items[ITEM_HYP], calc.hyp ? "HYP " : "    ") != 0 ||
        std::strcmp(recording.items[ITEM_INV], calc.inv ? "INV " : "    ") != 0)
        fuzz_fail("after %s: the status items \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" do not show the modes", where,
                  recording.items[ITEM_BASE], recording.items[ITEM_ANGLE], recording.items[ITEM_NOTATION],
                  recording.items[ITEM_HYP], recording.items[ITEM_INV]);
    if (recording.help_shown != (calc.key_mode == '?'))
        fuzz_fail("after %s: help text %s but key_mode is '%c'", where, recording.help_shown ? "shown" : "not shown",
                  calc.key_mode);
    if ((recording.pointer == POINTER_HELP) != (calc.pending_key == '?'))
        fuzz_fail("after %s: the %s pointer but pending_key is %d", where,
                  recording.pointer == POINTER_HELP ? "help" : "normal", calc.pending_key);
    if (calc.function_depth != 0) fuzz_fail("after %s: FUN still running %d deep", where, calc.function_depth);
    if (calc.error != 0 || !display_holds_number()) return;
    const double shown = parse_display();
    if (calc.new_entry == 0) {
        if (!same_number(shown, calc.value))
            fuzz_fail("after %s: the number typed \"%s\" reads back as %.17g, but the value is %.17g", where,
                      calc.display, shown, calc.value);
    } else if (!same_number(shown, calc.value)) {
        check_finished_number(where, shown);
    }
}

// The newest line a press of "=" made, when it is its result, names the display's number as its own.
void check_tape(int row, long made_before) {
    if (row < 0 || row >= BUTTON_COUNT || normalise_key(BUTTONS[row].key) != '=') return;
    if (recorded_tape.made == made_before || calc.key_mode == '?') return;
    const RecordedTapeLine& newest = recorded_tape.lines[(recorded_tape.made - 1) % RECORDED_TAPE_LINES];
    if (newest.kind != TAPE_RESULT) return;
    const char* display = recording.items[ITEM_DISPLAY];
    while (*display == ' ') display++;
    const std::size_t length = std::strlen(display);
    std::size_t shown = length;
    while (shown > 0 && display[shown - 1] == ' ') shown--;
    if (std::strlen(newest.number) != shown || std::strncmp(newest.number, display, shown) != 0)
        fuzz_fail("the tape's line \"%s\" shows %s, but the display shows \"%s\"", newest.text, newest.number,
                  recording.items[ITEM_DISPLAY]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // As start-up leaves the calculator: a help file found, the modes at their defaults, cleared.
    calc.help_count = 1;
    calc.base = BASE_DEC;
    calc.angle = ANGLE_DEG;
    calc.notation = NOTATION_FIX;
    clear_all();
    tape_recording = true;
    pristine_calc = calc;
    pristine_buttons = BUTTONS;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    calc = pristine_calc;
    BUTTONS = pristine_buttons;
    reset_recording();
    reset_tape();
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const uint8_t* keys = data;
    if (nul) {
        set_up(data, static_cast<size_t>(nul - data));
        keys = nul + 1;
    }
    check_state_tables("the set-up");
    check_after("the set-up");
    // The input ends where its budget of calls runs out; the next one starts afresh.
    if (setjmp(budget_trap) != 0) {
        check_state_tables("the presses");
        return 0;
    }
    static CalcState before;
    for (const uint8_t* k = keys; k < data + size && !recording.quit_requested; k++) {
        const int row = *k < 0x80 ? find_button(*k) : (*k - 0x80) - 20;
        const bool refused = refused_by_error_lock(row);
        if (refused) std::memcpy(&before, &calc, sizeof calc);
        const long calls = recording.calls, lines = recorded_tape.made;
        press_button(row);
        if (refused) {
            before.current_key = calc.current_key;  // the one field a refused key sets
            if (std::memcmp(&before, &calc, sizeof calc) != 0 || recording.calls != calls)
                fuzz_fail("a key the error lock refuses (row %d) changed the calculator", row);
        }
        check_after("a key press");
        check_tape(row, lines);
    }
    check_state_tables("the presses");
    return 0;
}
