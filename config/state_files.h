// Files kept between runs under the user's state directory: where they lie, a bounded read, a whole-file write by rename; no format of its own.
#pragma once

#include "engine/calc_state.h"

// Far above any file the program keeps; a longer one is refused unread.
constexpr long STATE_FILE_READ_LIMIT = 64L * 1024;
constexpr const char* STATE_FILE_READ_LIMIT_TEXT = "64 KiB";
// What a file refused at start-up is renamed to, beside it ("state" becomes "state.bad").
constexpr const char* SET_ASIDE_SUFFIX = ".bad";

// The program's state directory: "$XDG_STATE_HOME/ciphrona", or "$HOME/.local/state/ciphrona" when
// XDG_STATE_HOME is unset, empty or not an absolute name. False when HOME is needed and unset or
// empty, or the name does not fit.
bool state_directory(char (&directory)[TEXT_SIZE]);
// "<directory>/<name>" in path; false when it does not fit.
bool state_file_name(char (&path)[TEXT_SIZE], const char* directory, const char* name);

// Makes the directory and each missing directory above it, mode 0700. False with errno set when
// one cannot be made or something that is no directory stands in the way.
bool make_state_directory(const char* directory);

enum StateRead {
    STATE_READ_OK = 0,           // the whole file is in the buffer
    STATE_READ_ABSENT = 1,       // no such file (nor the directory): nothing kept yet
    STATE_READ_NOT_REGULAR = 2,  // a directory, FIFO, device or symbolic link: not opened for reading
    STATE_READ_TOO_LONG = 3,     // longer than the buffer holds: not used
    STATE_READ_FAILED = 4        // could not be opened or read; errno tells why
};
// Reads a regular file whole into buffer (size bytes at most, of which one is kept for a terminating
// NUL) without following a symbolic link or waiting on a FIFO; length gets the bytes read.
StateRead read_state_file(const char* path, char* buffer, long size, long* length);

// Reads the end of a regular file as read_state_file reads it whole: all of it when it fits, else its
// last size - 1 bytes, with `skipped` the bytes before them (0 when all of it is read) and `head` (when
// something is skipped) the file's first head_size - 1 bytes, terminated. Never STATE_READ_TOO_LONG.
StateRead read_state_file_end(const char* path, char* buffer, long size, long* length, long* skipped, char* head,
                              long head_size);

// Replaces the file by one holding exactly text: a temporary file in the same directory (named
// after the process, so that two instances never write the same one) is written, flushed to the
// disk, renamed over the old file, and the directory flushed. Readers see the old file or the new
// one whole, whatever stops the write. False with errno set when any step fails; the old file is
// then left as it was.
bool replace_state_file(const char* path, const char* text, long length);

// Checks the first line of a kept file, first_line followed by the format's version in digits and
// ended by a newline or the end of the text (length bytes). False with problem set when the text is
// no such file ("is not a <kind> file") or of a later version than `version`.
bool check_version_line(const char* text, long length, const char* first_line, int version, const char* kind,
                        char (&problem)[TEXT_SIZE]);

// Renames a refused file (or directory) to its name with SET_ASIDE_SUFFIX, over an older one; set_aside
// gets that name. False with errno set when it cannot be moved.
bool set_state_file_aside(const char* path, char (&set_aside)[TEXT_SIZE]);

// A temporary file of replace_state_file whose process was killed mid-write stays beside the file.
// Removes those of path that are older than STALE_TEMPORARY_SECONDS and whose process is gone,
// looking at no more than STALE_SCAN_LIMIT entries of the directory.
constexpr long STALE_TEMPORARY_SECONDS = 60;
constexpr int STALE_SCAN_LIMIT = 1024;
void remove_stale_temporaries(const char* path);
