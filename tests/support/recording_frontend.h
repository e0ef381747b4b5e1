// A front end for the engine alone: it implements engine/frontend_api.h by recording what the engine
// asks for and doing the state changes the program's front end does; it draws nothing and needs no X.
#pragma once

#include "engine/calc_state.h"
#include "engine/frontend_api.h"

#include <csetjmp>

struct Recording {
    char items[ITEM_COUNT][TEXT_SIZE];  // the text each display item was last given
    int pointer;                        // PointerKind last chosen
    int help_shown;                     // a help text covers the panel
    int quit_requested;                 // QUIT (the program would end here)
    long calls;                         // calls of the engine into the front end
};

// The engine's work for one input is bounded: the call that reaches CALL_BUDGET jumps back to
// `budget_trap`, in the middle of whatever the engine was doing. Replays of user functions that call
// each other (up to FUNCTION_REPLAY_LIMIT keys for each outermost FUN) would otherwise cost as much
// as thousands of short inputs.
// The tests of the engine, which never jump, set `call_budget` to 0: no budget.
constexpr long CALL_BUDGET = 500;
extern long call_budget;
extern std::jmp_buf budget_trap;

extern Recording recording;

// The front end as start-up leaves it: the items as the calculator shows them, the normal pointer.
void reset_recording();

// The paper tape's newest lines, as the engine made them (tape_recording on), oldest first.
constexpr int RECORDED_TAPE_LINES = 64;
struct RecordedTapeLine {
    char text[TAPE_LINE_SIZE];
    char number[TAPE_LINE_SIZE];  // the part of the text that the line names as its number
    int kind;                     // TapeLineKind
};
struct RecordedTape {
    RecordedTapeLine lines[RECORDED_TAPE_LINES];
    long made;  // lines made since reset_tape; the newest is lines[(made - 1) % RECORDED_TAPE_LINES]
};
extern RecordedTape recorded_tape;
void reset_tape();
