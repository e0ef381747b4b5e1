// The paper tape kept between runs in the tape file beside the state file when keepState is on: its lines' text form, the read at start-up, an append per line; draws nothing, and with keepState off reads, writes and makes nothing.
#pragma once

#include "engine/calc_state.h"
#include "frontend/tape_window.h"

constexpr const char* TAPE_FILE_NAME = "tape";
constexpr const char* TAPE_FIRST_LINE = "ciphrona tape ";  // followed by the format's version
constexpr int TAPE_FORMAT_VERSION = 1;
// Past this many bytes the file is written anew with the newest lines only.
constexpr long TAPE_FILE_LIMIT = 1024L * 1024;
// One line of the file: its kind, where its number lies, its text and the newline.
constexpr int TAPE_RECORD_SIZE = TAPE_LINE_SIZE + 16;
// The end of the file read at start-up: room for as many of the longest lines as the ring keeps.
constexpr long TAPE_FILE_READ_SIZE = static_cast<long>(TAPE_LINES) * TAPE_RECORD_SIZE + 1;

// The file's lines after the first, one per tape line, newest last:
//   <kind> <number start> <number length> <text>
// kind a letter (TAPE_KIND_LETTERS by TapeLineKind), the number the characters of the text it names
// (length 0 for none). Blank lines and lines starting with "#" are passed over.
constexpr const char TAPE_KIND_LETTERS[] = "ORFSCE";
static_assert(sizeof TAPE_KIND_LETTERS - 1 == TAPE_ERROR + 1, "a letter for each TapeLineKind");

// One tape line as the file holds it, with its newline, terminated; its length, or -1 when size is
// too small.
long format_tape_record(const TapeEntry& line, char* text, long size);
// One line of the file (length bytes, without its newline) back into a tape line; false when it is
// not one.
bool parse_tape_record(const char* text, long length, TapeEntry* line);

// A tape file's end as read at start-up (`length` bytes, terminated), `skipped` bytes after its start,
// and `head` the file's first bytes when some were skipped: false with problem naming what is wrong
// ("is not a tape file", "line 3 is not understood", ...) when the file cannot be used; else each of
// its lines in turn goes to `take` (when set). A last line without its newline is dropped.
bool read_tape_text(const char* text, long length, long skipped, const char* head,
                    void (*take)(const TapeEntry& line), char (&problem)[TEXT_SIZE]);

// At start-up, after the state: with keepState on, reads the file's newest lines into the tape, sets
// aside a file it cannot use, and arranges for every later line to be appended. Lines are recorded
// from start-up when the file held some (so that a kept tape has no gaps), else from the tape's first
// showing as without keepState.
void restore_kept_tape();
