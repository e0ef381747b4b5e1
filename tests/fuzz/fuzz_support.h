// Shared pieces of the fuzz targets: the exit trap, the program's invariants, and fresh state per input.
#pragma once

#include "support/state_checks.h"

#include <csetjmp>
#include <cstddef>
#include <string>

// The fuzz targets link with -Wl,--wrap=exit: while the trap is armed, a call of exit() by the
// program's own code (usage text, missing option argument, QUIT) jumps back to the setjmp of
// the target with the exit status, instead of ending the fuzzer. Outside the trap exit() is the
// real one, so libFuzzer's own exit and an exit from inside a shared library (Xlib's fatal
// error handlers) still end the process, which libFuzzer reports as a failure.
extern std::jmp_buf exit_trap;
extern volatile bool exit_trap_armed;
extern volatile int trapped_exit_status;

// Run `body` with the trap armed; returns -1 when body returned, else the status it exited with.
template <typename Body>
int run_trapping_exit(Body body) {
    if (setjmp(exit_trap) != 0) return trapped_exit_status;
    exit_trap_armed = true;
    body();
    exit_trap_armed = false;
    return -1;
}

// Checks every invariant of the calculator state, the button table (check_state_invariants) and
// the display items, and aborts with a message naming the broken one. `where` says what was just done.
void check_invariants(const char* where);

// Remember the state after start-up, and put it back before each input.
void save_pristine_state();
void restore_pristine_state();

// The program's start-up (app_start) on a private Xvfb, for the targets that need the front end.
// What start-up allocates is left out of the per-input leak checks: the remade windows of
// remake_windows replace some of it (the ordinary test suite checks start-up for leaks).
void start_program_for_fuzzing();

// After a QUIT that the exit trap caught: QUIT destroys the windows before it exits; make them
// again as start-up does, so that the next input finds a panel.
void remake_windows();
// Whether the panel window still exists on the server (QUIT destroys it, the delete request does not).
bool panel_exists();

// A private scratch directory for the target's files (created once).
const std::string& scratch_dir();
// Write bytes to a file; aborts on failure.
void write_file(const std::string& path, const void* data, std::size_t size);
