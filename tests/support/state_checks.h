// What every fuzz target checks of the engine's state, and how a target reports a broken check; no X.
#pragma once

#include <cstddef>

// Checks every invariant of the calculator state and the button table, and aborts with a message
// naming the broken one. `where` says what was just done.
void check_state_invariants(const char* where);
// The same in two parts: the texts that only start-up and the resource file write (the constants'
// and functions' fields, the button table) and everything else, which any key may change.
void check_state_tables(const char* where);
void check_state_fields(const char* where);

// Report a broken expectation and abort. The message goes to standard error and, since the
// fuzz runs close the program's standard error (-close_fd_mask), also to a copy of it taken
// before the fuzzer started.
[[noreturn]] void fuzz_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text field of `size` bytes holds its terminator inside the field.
bool terminated(const char* field, std::size_t size);
