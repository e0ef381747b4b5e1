// The paper tape kept between runs: the file's line format, its read at start-up into the tape's ring,
// and a line appended for every line the tape takes in.
//
// Each line is appended whole by one write to the file opened for appending, and flushed to the disk,
// as soon as the tape takes it in: a kill or a stop signal at any moment loses no line made before it,
// and readers never see part of a file rewritten. A write that a kill -9 cuts short leaves a last line
// without its newline, which the read at start-up drops; before the next line is appended after such
// a line (found by the file's last byte), and whenever the file would pass TAPE_FILE_LIMIT, the file is
// written anew by rename (as the state file is) from the lines the ring holds, the newest.
//
// Two instances append to the same file, their lines in the order they were made; one that writes the
// file anew keeps its own ring's lines, so the other's lines made since the first one started go then.
#include "config/kept_tape.h"

#include "config/kept_state.h"
#include "config/options.h"
#include "config/state_files.h"
#include "engine/tape.h"
#include "frontend/display_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* TAPE_FILE_COMMENT =
    "# The calculator's paper tape, the newest line last. Each line: its kind (O an operand, R a result,\n"
    "# F a function, S a store or recall, C a clear, E an error), where its number starts and how many\n"
    "# characters it has (0 for none), and the line as the tape shows it.\n";
constexpr int TAPE_HEAD_SIZE = 64;  // the first line of a file too long to read whole

struct KeptTapeRun {
    bool on;                    // keepState is on and the file may be written
    bool write_reported;        // a failed write was reported; later ones are silent
    char directory[TEXT_SIZE];  // the state directory
    char path[TEXT_SIZE];       // the tape file in it
    // The file's end as read at start-up, and later the text of the file written anew.
    char text[TAPE_FILE_READ_SIZE + 512];
};

KeptTapeRun run;

void report_write_failure(const char* reason) {
    if (run.write_reported) return;
    run.write_reported = true;
    std::fprintf(stderr, "%s: cannot keep the tape in %s: %s; the calculator goes on without it\n",
                 options.program_name, run.path, reason);
}

long format_first_lines(char* text, long size) {
    const int length =
        std::snprintf(text, static_cast<std::size_t>(size), "%s%d\n%s", TAPE_FIRST_LINE, TAPE_FORMAT_VERSION,
                      TAPE_FILE_COMMENT);
    return length >= 0 && length < size ? length : -1;
}

// The file written anew from the ring's lines, oldest first.
void write_tape_anew() {
    long used = format_first_lines(run.text, sizeof run.text);
    const long oldest = tape.made > TAPE_LINES ? tape.made - TAPE_LINES : 0;
    for (long n = oldest; n < tape.made && used >= 0; n++) {
        const long length =
            format_tape_record(tape.lines[n % TAPE_LINES], run.text + used, static_cast<long>(sizeof run.text) - used);
        used = length < 0 ? -1 : used + length;
    }
    if (used < 0) return;  // never: the text has room for the ring's longest lines
    // What an earlier rewrite that was killed left beside the file goes first: the scan of the
    // directory is made only when a rewrite is, not at every start.
    remove_stale_temporaries(run.path);
    if (!make_state_directory(run.directory) || !replace_state_file(run.path, run.text, used))
        report_write_failure(std::strerror(errno));
}

// Whether the file must be written anew rather than appended to: it would pass the limit, or its last
// line was cut short.
bool needs_writing_anew(int fd, long size, long adding) {
    if (size + adding > TAPE_FILE_LIMIT) return true;
    if (size == 0) return false;
    char last = '\0';
    return pread(fd, &last, 1, size - 1) != 1 || last != '\n';
}

// Appends the tape's newest line.
void keep_tape_line() {
    if (!run.on || tape.made == 0) return;
    char record[TAPE_RECORD_SIZE + 512];
    long length = format_first_lines(record, sizeof record);
    const long first_lines = length;
    const long line_length = format_tape_record(tape.lines[(tape.made - 1) % TAPE_LINES], record + length,
                                                static_cast<long>(sizeof record) - length);
    if (first_lines < 0 || line_length < 0) return;  // never: a record fits
    if (!make_state_directory(run.directory)) {
        report_write_failure(std::strerror(errno));
        return;
    }
    const int fd = open(run.path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        report_write_failure(std::strerror(errno));
        return;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        report_write_failure("it is not a regular file");
        close(fd);
        return;
    }
    const long size = static_cast<long>(status.st_size);
    if (needs_writing_anew(fd, size, line_length)) {
        close(fd);
        write_tape_anew();
        return;
    }
    // A new file gets its first lines with the line, in the same write.
    const char* text = size == 0 ? record : record + first_lines;
    long left = size == 0 ? first_lines + line_length : line_length;
    bool written = true;
    while (left > 0 && written) {
        const ssize_t wrote = write(fd, text, static_cast<std::size_t>(left));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = EIO;
            written = false;
            break;
        }
        text += wrote;
        left -= wrote;
    }
    if (written && fdatasync(fd) != 0) written = false;
    const int saved = errno;
    close(fd);
    if (!written) report_write_failure(std::strerror(saved));
}

bool is_passed_over(const char* line, long length) {
    long at = 0;
    while (at < length && (line[at] == ' ' || line[at] == '\t')) at++;
    return at == length || line[at] == '#';
}

// The lines of the file's text from `start`: checked, or (with `take`) handed over. A last line
// without its newline is where a kill cut a write short, and is dropped. `numbered` when the text
// starts at the file's first line.
bool read_tape_lines(const char* text, long start, long length, void (*take)(const TapeEntry& line), bool numbered,
                     char (&problem)[TEXT_SIZE]) {
    long at = start;
    int line_number = 1;
    while (at < length) {
        const char* newline =
            static_cast<const char*>(std::memchr(text + at, '\n', static_cast<std::size_t>(length - at)));
        if (newline == nullptr) break;
        line_number++;
        long line_length = newline - (text + at);
        if (line_length > 0 && text[at + line_length - 1] == '\r') line_length--;
        if (!is_passed_over(text + at, line_length)) {
            TapeEntry line{};
            if (!parse_tape_record(text + at, line_length, &line)) {
                if (numbered)
                    std::snprintf(problem, sizeof problem, "line %d is not understood", line_number);
                else
                    copy_text(problem, "holds a line that is not understood");
                return false;
            }
            if (take != nullptr) take(line);
        }
        at = newline - text + 1;
    }
    return true;
}

void take_line(const TapeEntry& line) { tape_line(line.text, line.number_start, line.number_length, line.kind); }

// Reads the file into the tape; a file that cannot be used is set aside with one message. False when
// the file must not be written this run (it could not be set aside).
bool read_kept_tape(bool* lines_read) {
    *lines_read = false;
    long length = 0, skipped = 0;
    char head[TAPE_HEAD_SIZE];
    char problem[TEXT_SIZE];
    const long made_before = tape.made;
    switch (read_state_file_end(run.path, run.text, TAPE_FILE_READ_SIZE, &length, &skipped, head, sizeof head)) {
        case STATE_READ_ABSENT: return true;
        case STATE_READ_OK:
            if (read_tape_text(run.text, length, skipped, head, take_line, problem)) {
                *lines_read = tape.made != made_before;
                return true;
            }
            break;
        case STATE_READ_NOT_REGULAR: copy_text(problem, "is not a regular file"); break;
        case STATE_READ_TOO_LONG: copy_text(problem, "is too long"); break;  // never: its end is read
        case STATE_READ_FAILED:
            std::snprintf(problem, sizeof problem, "cannot be read (%s)", std::strerror(errno));
            break;
    }
    char set_aside[TEXT_SIZE];
    if (set_state_file_aside(run.path, set_aside)) {
        std::fprintf(stderr, "%s: tape file %s %s; set aside as %s, starting afresh\n", options.program_name, run.path,
                     problem, set_aside);
        return true;
    }
    std::fprintf(stderr, "%s: tape file %s %s and cannot be set aside (%s); the tape is not kept this run\n",
                 options.program_name, run.path, problem, std::strerror(errno));
    return false;
}

}  // namespace

long format_tape_record(const TapeEntry& line, char* text, long size) {
    const int kind = line.kind <= TAPE_ERROR ? static_cast<int>(line.kind) : static_cast<int>(TAPE_OPERAND);
    const int length = std::snprintf(text, static_cast<std::size_t>(size), "%c %d %d %s\n", TAPE_KIND_LETTERS[kind],
                                     line.number_start, line.number_length, line.text);
    return length >= 0 && length < size ? length : -1;
}

bool parse_tape_record(const char* text, long length, TapeEntry* line) {
    // "<kind> <start> <length> <text>", the text up to the end.
    if (length < 6 || text[1] != ' ') return false;
    const char* kind = std::strchr(TAPE_KIND_LETTERS, text[0]);
    if (text[0] == '\0' || kind == nullptr) return false;
    long at = 2;
    int numbers[2] = {0, 0};
    for (int& number : numbers) {
        const long from = at;
        for (; at < length && text[at] >= '0' && text[at] <= '9' && number < TAPE_LINE_SIZE; at++)
            number = number * 10 + (text[at] - '0');
        if (at == from || at >= length || text[at] != ' ') return false;
        at++;
    }
    const long text_length = length - at;
    if (text_length >= TAPE_LINE_SIZE || numbers[0] + numbers[1] > text_length) return false;
    if (static_cast<long>(strnlen(text + at, static_cast<std::size_t>(text_length))) != text_length) return false;
    copy_text(line->text, static_cast<std::size_t>(text_length) + 1, text + at);
    line->number_start = static_cast<unsigned char>(numbers[0]);
    line->number_length = static_cast<unsigned char>(numbers[1]);
    line->kind = static_cast<unsigned char>(kind - TAPE_KIND_LETTERS);
    return true;
}

bool read_tape_text(const char* text, long length, long skipped, const char* head,
                    void (*take)(const TapeEntry& line), char (&problem)[TEXT_SIZE]) {
    long start = 0;
    if (skipped > 0) {
        // The lines from the first whole one in what was read.
        if (!check_version_line(head, static_cast<long>(std::strlen(head)), TAPE_FIRST_LINE, TAPE_FORMAT_VERSION, "tape", problem)) return false;
        const char* newline = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(length)));
        start = newline != nullptr ? newline - text + 1 : length;
    } else if (length > 0) {
        const char* newline = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(length)));
        // A file whose first line a kill cut short: nothing in it yet.
        char first[TEXT_SIZE];
        const int first_length = std::snprintf(first, sizeof first, "%s%d\n", TAPE_FIRST_LINE, TAPE_FORMAT_VERSION);
        if (newline == nullptr && length < first_length &&
            std::strncmp(text, first, static_cast<std::size_t>(length)) == 0)
            return true;
        if (!check_version_line(text, length, TAPE_FIRST_LINE, TAPE_FORMAT_VERSION, "tape", problem)) return false;
        start = newline != nullptr ? newline - text + 1 : length;
    }
    if (!read_tape_lines(text, start, length, nullptr, skipped == 0, problem)) return false;
    if (take != nullptr) read_tape_lines(text, start, length, take, skipped == 0, problem);
    return true;
}

void restore_kept_tape() {
    const char* word = XGetDefault(frontend.connection, options.program_name, "keepState");
    if (word == nullptr || !keep_state_word(word)) return;
    // Without a state directory the state's own message has said that nothing is kept.
    if (!state_directory(run.directory) || !state_file_name(run.path, run.directory, TAPE_FILE_NAME)) return;
    bool lines_read = false;
    if (!read_kept_tape(&lines_read)) return;
    run.on = true;
    after_tape_line = keep_tape_line;
    if (lines_read) tape_recording = true;
}
