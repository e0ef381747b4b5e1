// The engine state's invariants and the failure report shared by the fuzz targets.
#include "state_checks.h"

#include "engine/calc_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A copy of standard error taken before libFuzzer closes it (-close_fd_mask), for fuzz_fail.
const int report_fd = dup(2);

[[noreturn]] void broken(const char* where, const char* what) {
    // The callers' texts go in as arguments under a fixed format, so a percent sign in them is
    // printed as it stands. The call does not return, which lets the checks below run on without
    // an else.
    fuzz_fail("invariant broken after %s: %s", where, what);
}

bool is_flag(int v) { return v == 0 || v == 1; }

// Zero is not in this list, so the caller has to let "nothing pending" through before it asks.
bool is_two_key(int key) {
    return key == CTRL_E || key == '#' || key == CTRL_F || key == 's' || key == 'r' || key == '<' ||
           key == '>' || key == 'A' || key == '?';
}

}  // namespace

// The text is formatted once into a buffer because it is written twice and an argument list is
// used up by one pass. Messages over 511 characters are cut.
void fuzz_fail(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", message);
    // dup gives -1 when it fails, and then only standard error gets the message. When standard
    // error is still open, the line may show up twice.
    if (report_fd >= 0) dprintf(report_fd, "%s\n", message);
    std::abort();
}

// The search stops after `size` bytes, so a field without a terminator is not read past its end.
bool terminated(const char* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

void check_state_invariants(const char* where) {
    check_state_fields(where);
    check_state_tables(where);
}

void check_state_tables(const char* where) {
    for (int n = 0; n < REGISTER_COUNT; n++) {
        if (!terminated(calc.constant_descriptions[n], TEXT_SIZE))
            broken(where, "constant description not terminated");
        if (!terminated(calc.function_keys[n], TEXT_SIZE)) broken(where, "function keys not terminated");
        if (!terminated(calc.function_descriptions[n], TEXT_SIZE))
            broken(where, "function description not terminated");
    }
    for (const ButtonDef& b : BUTTONS) {
        // strlen runs only once the terminator is known to lie inside the label. Trailing blanks
        // count: "SCI " has 4 characters and passes, "SCI" does not.
        if (!terminated(b.label, sizeof b.label) || std::strlen(b.label) != 4) broken(where, "label not 4 characters");
        if (b.palette < 0 || b.palette > 12) broken(where, "palette slot out of range");
    }
}

void check_state_fields(const char* where) {
    if (!terminated(calc.display, sizeof calc.display)) broken(where, "display not terminated");
    if (calc.accuracy < 0 || calc.accuracy > 9) broken(where, "accuracy outside 0-9");
    if (calc.base < BASE_BIN || calc.base > BASE_HEX) broken(where, "base out of range");
    if (calc.angle < ANGLE_DEG || calc.angle > ANGLE_RAD) broken(where, "angle out of range");
    if (calc.notation < NOTATION_FIX || calc.notation > NOTATION_SCI) broken(where, "notation out of range");
    if (!is_flag(calc.hyp) || !is_flag(calc.inv)) broken(where, "hyp/inv not a flag");
    if (!is_flag(calc.new_entry) || !is_flag(calc.point_typed) || !is_flag(calc.exponent_entry) ||
        !is_flag(calc.number_typed))
        broken(where, "entry flag not 0 or 1");
    if (!is_flag(calc.registers_shown) || !is_flag(calc.key_labels_shown)) broken(where, "window flag not 0 or 1");
    if (calc.pending_key != 0 && !is_two_key(calc.pending_key))
        broken(where, "pending_key is neither 0 nor a two-key operation's key");
    if (calc.key_mode != 0 && calc.key_mode != '=' && calc.key_mode != '?' && calc.key_mode != '+' &&
        calc.key_mode != '-' && calc.key_mode != 'x' && calc.key_mode != '/')
        broken(where, "key_mode out of range");
    // The index is checked only during exponent entry, so a value left over from an earlier number
    // does not count as broken. The largest index accepted is TEXT_SIZE - 1.
    if (calc.exponent_entry && (calc.exponent_sign < 0 || calc.exponent_sign >= TEXT_SIZE))
        broken(where, "exponent_sign outside the display");
    if (calc.help_count < 0) broken(where, "help_count negative");
    // '?' passes without being looked up. The cast keeps the code within 0-255: a byte such as
    // 0x86 held in a signed char would otherwise be passed on as -122.
    if (calc.pending_operator != '?' && find_button(static_cast<unsigned char>(calc.pending_operator)) < 0)
        broken(where, "pending_operator is no key");
    if (calc.current_key != 0 && find_button(static_cast<unsigned char>(calc.current_key)) < 0)
        broken(where, "current_key is no key");
    if (std::strcmp(BUTTONS[NOTATION_ROW].label, "SCI ") != 0 && std::strcmp(BUTTONS[NOTATION_ROW].label, "FIX ") != 0)
        broken(where, "notation face is neither SCI nor FIX");
}
