// Shared pieces of the fuzz targets.
#include "fuzz_support.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <sanitizer/lsan_interface.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/app.h"

std::jmp_buf exit_trap;
volatile bool exit_trap_armed = false;
volatile int trapped_exit_status = 0;

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (exit_trap_armed) {
        exit_trap_armed = false;
        trapped_exit_status = status;
        std::longjmp(exit_trap, 1);
    }
    __real_exit(status);
}

namespace {

// A copy of standard error taken before libFuzzer closes it (-close_fd_mask), for fuzz_fail.
const int report_fd = dup(2);

CalcState pristine_calc;
std::array<ButtonDef, BUTTON_COUNT> pristine_buttons;
DisplayItemSlot pristine_slots[ITEM_COUNT];
InputState pristine_input;

[[noreturn]] void broken(const char* where, const char* what) {
    fuzz_fail("invariant broken after %s: %s", where, what);
}

bool is_flag(int v) { return v == 0 || v == 1; }

bool is_two_key(int key) {
    return key == CTRL_E || key == '#' || key == CTRL_F || key == 's' || key == 'r' || key == '<' ||
           key == '>' || key == 'A' || key == '?';
}

}  // namespace

void fuzz_fail(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", message);
    if (report_fd >= 0) dprintf(report_fd, "%s\n", message);
    std::abort();
}

bool terminated(const char* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

void check_invariants(const char* where) {
    if (!terminated(calc.display, sizeof calc.display)) broken(where, "display not terminated");
    for (int n = 0; n < REGISTER_COUNT; n++) {
        if (!terminated(calc.constant_descriptions[n], TEXT_SIZE))
            broken(where, "constant description not terminated");
        if (!terminated(calc.function_keys[n], TEXT_SIZE)) broken(where, "function keys not terminated");
        if (!terminated(calc.function_descriptions[n], TEXT_SIZE))
            broken(where, "function description not terminated");
    }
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
    if (calc.exponent_entry && (calc.exponent_sign < 0 || calc.exponent_sign >= TEXT_SIZE))
        broken(where, "exponent_sign outside the display");
    if (calc.help_count < 0) broken(where, "help_count negative");
    if (calc.pending_operator != '?' && find_button(static_cast<unsigned char>(calc.pending_operator)) < 0)
        broken(where, "pending_operator is no key");
    if (calc.current_key != 0 && find_button(static_cast<unsigned char>(calc.current_key)) < 0)
        broken(where, "current_key is no key");
    if (std::strcmp(BUTTONS[NOTATION_ROW].label, "SCI ") != 0 && std::strcmp(BUTTONS[NOTATION_ROW].label, "FIX ") != 0)
        broken(where, "notation face is neither SCI nor FIX");
    for (const ButtonDef& b : BUTTONS) {
        if (!terminated(b.label, sizeof b.label) || std::strlen(b.label) != 4) broken(where, "label not 4 characters");
        if (b.palette < 0 || b.palette > 12) broken(where, "palette slot out of range");
    }
    for (const DisplayItemSlot& slot : ITEM_SLOTS)
        if (!terminated(slot.text, sizeof slot.text)) broken(where, "display item text not terminated");
}

void save_pristine_state() {
    pristine_calc = calc;
    pristine_buttons = BUTTONS;
    std::memcpy(pristine_slots, ITEM_SLOTS, sizeof pristine_slots);
    pristine_input = input;
}

void restore_pristine_state() {
    calc = pristine_calc;
    BUTTONS = pristine_buttons;
    std::memcpy(ITEM_SLOTS, pristine_slots, sizeof pristine_slots);
    input = pristine_input;
}

const std::string& scratch_dir() {
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/ciphrona-fuzz-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = name;
        std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
    }
    return dir;
}

void write_file(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void remake_windows() {
    static char name[] = "ciphrona";
    static char* argv[] = {name, nullptr};
    Display* dpy = frontend.connection;
    XFreeGC(dpy, frontend.gc);
    XFreePixmap(dpy, frontend.icon_pixmap);
    XFreeCursor(dpy, frontend.arrow_cursor);
    XFreeCursor(dpy, frontend.help_cursor);
    // Start-up makes the windows once in a run; what making them again allocates anew (the icon's
    // image, whose one static pointer now names the new one) is the harness's, not a leak.
    __lsan_disable();
    create_windows(1, argv);
    __lsan_enable();
    start_input();
    calc.registers_shown = 0;
    calc.key_labels_shown = 0;
    app_pump();
}

namespace {
bool window_error = false;
int note_window_error(Display*, XErrorEvent*) {
    window_error = true;
    return 0;
}
}  // namespace

bool panel_exists() {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    XSync(dpy, False);
    window_error = false;
    XErrorHandler previous = XSetErrorHandler(note_window_error);
    XWindowAttributes attributes;
    XGetWindowAttributes(dpy, frontend.panel_window, &attributes);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return !window_error;
}

void start_program_for_fuzzing() {
    __lsan_disable();
    app_start({"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"});
    __lsan_enable();
}
