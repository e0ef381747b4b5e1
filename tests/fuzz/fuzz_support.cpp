// Shared pieces of the fuzz targets.
#include "fuzz_support.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/app.h"

std::jmp_buf exit_trap;
volatile bool exit_trap_armed = false;
volatile int trapped_exit_status = 0;

extern "C" [[noreturn]] void __real_exit(int status);
// The linker sends calls of exit() here. The trap disarms itself before the jump, so a later
// exit() outside run_trapping_exit is real again. The status travels in trapped_exit_status
// because longjmp cannot deliver 0: exit(0) would arrive at setjmp as 1.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (exit_trap_armed) {
        exit_trap_armed = false;
        trapped_exit_status = status;
        std::longjmp(exit_trap, 1);
    }
    __real_exit(status);
}

namespace {

CalcState pristine_calc;
std::array<ButtonDef, BUTTON_COUNT> pristine_buttons;
DisplayItemSlot pristine_slots[ITEM_COUNT];
InputState pristine_input;

}  // namespace

void check_invariants(const char* where) {
    check_state_invariants(where);
    for (const DisplayItemSlot& slot : ITEM_SLOTS)
        if (!terminated(slot.text, sizeof slot.text))
            fuzz_fail("invariant broken after %s: display item text not terminated", where);
}

void save_pristine_state() {
    pristine_calc = calc;
    pristine_buttons = BUTTONS;
    std::memcpy(pristine_slots, ITEM_SLOTS, sizeof pristine_slots);
    pristine_input = input;
}

// Puts back memory only and draws nothing. A target that may have left the register window or key
// labels showing has to close them first, or the restored flags disagree with the screen.
void restore_pristine_state() {
    calc = pristine_calc;
    BUTTONS = pristine_buttons;
    std::memcpy(ITEM_SLOTS, pristine_slots, sizeof pristine_slots);
    input = pristine_input;
}

const std::string& scratch_dir() {
    static std::string dir;
    if (dir.empty()) {
        // A writable array, since mkdtemp replaces the X's in place.
        char name[] = "/tmp/ciphrona-fuzz-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = name;
        // Registered after dir was constructed, so at exit this runs before dir is destroyed and
        // can still read it.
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
    // The size test keeps an empty input's pointer, which may be null, away from fwrite.
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void remake_windows() {
    static char name[] = "ciphrona";
    static char* argv[] = {name, nullptr};
    Display* dpy = frontend.connection;
    XFreeGC(dpy, frontend.gc);
    XFreePixmap(dpy, frontend.icon_pixmap);
    for (Cursor* cursor : {&frontend.arrow_cursor, &frontend.help_cursor}) {
        if (*cursor != None) XFreeCursor(dpy, *cursor);
        *cursor = None;
    }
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

// Asks over the test's connection. The program's connection is synced first, so that a destroy
// request still in its buffer reaches the server before the question.
bool panel_exists() {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    // Errors of earlier requests reach the previous handler here, not the one that sets
    // window_error.
    XSync(dpy, False);
    window_error = false;
    XErrorHandler previous = XSetErrorHandler(note_window_error);
    XWindowAttributes attributes;
    XGetWindowAttributes(dpy, frontend.panel_window, &attributes);
    // The handler is process-wide, so a BadWindow reply must be in before the previous one
    // returns.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return !window_error;
}

void start_program_for_fuzzing() {
    __lsan_disable();
    app_start({"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"});
    __lsan_enable();
}
