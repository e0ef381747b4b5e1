// Continuous memory: the registers and modes kept in the state file between runs when keepState is on; draws nothing, and with it off reads, writes and makes nothing.
#pragma once

#include "engine/calc_state.h"

constexpr const char* STATE_FILE_NAME = "state";
constexpr const char* STATE_FIRST_LINE = "ciphrona state ";  // followed by the format's version
constexpr int STATE_FORMAT_VERSION = 1;
constexpr int STATE_TEXT_SIZE = 2048;  // a formatted state: some 40 lines of at most 60 characters

// What the file keeps: the registers bit for bit, and the four modes.
struct KeptState {
    double registers[REGISTER_COUNT];
    int base;      // NumBase
    int angle;     // AngleMode
    int notation;  // Notation
    int accuracy;  // 0..9
};

// Which lines a file gave: bit n for register n, then the modes.
constexpr unsigned KEPT_BASE = 1u << REGISTER_COUNT, KEPT_ANGLE = KEPT_BASE << 1, KEPT_NOTATION = KEPT_BASE << 2,
                   KEPT_ACCURACY = KEPT_BASE << 3;

// The resource's word: true, on, yes or 1 in any case turns it on; anything else leaves it off.
bool keep_state_word(const char* word);

// The state as the file holds it, terminated; the length, or -1 when size is too small.
long format_kept_state(const KeptState& state, char* text, long size);
// Reads a file's text (length bytes). On success fills the fields of the lines given and their bits
// in present; else false with problem naming what is wrong ("is not a state file", "is cut short",
// "line 7 is not understood", ...), in words that follow the file's name.
bool parse_kept_state(const char* text, long length, KeptState* state, unsigned* present,
                      char (&problem)[TEXT_SIZE]);
// The calculator's registers and modes now.
KeptState current_kept_state();
// Whether two states are the same bit for bit (-0 differs from 0).
bool same_kept_state(const KeptState& a, const KeptState& b);

// At start-up, after the resource files and once the display is open: reads the keepState resource
// and, when on, the file, sets aside a file it cannot use, applies what it kept (a register over the
// resource files' rN, an accuracy unless -a was given) and arranges for every later change, and the
// exit by any path, to be written.
void restore_kept_state();
// Writes the state when it differs from what was last written; called after each handled event.
void keep_state_if_changed();
