// Continuous memory: the state file's format, its reading at start-up and its writing after changes
// and at exit.
//
// Two instances share one file. Each writes its whole state by rename whenever one of its
// registers or modes changes (and at exit if a change is still unwritten), and reads the file only
// at start-up; so the file always holds the state of the instance whose change came last. Nothing
// is merged: two sets of registers cannot be merged in a way the user could predict, and the last
// change is the one the user made last. An instance that quits without a change writes nothing, so
// it never puts back older numbers over what another instance kept since.
#include "config/kept_state.h"

#include "config/options.h"
#include "config/state_files.h"
#include "engine/calc_state.h"
#include "engine/modes.h"
#include "engine/trigonometry.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/preferences.h"

#include <bit>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

struct KeptStateRun {
    bool on;                        // the resource is on and the file may be written
    bool write_reported;            // a failed write was reported; later ones are silent
    char directory[TEXT_SIZE];      // the state directory
    char path[TEXT_SIZE];           // the state file in it
    KeptState written;              // the state last formatted for the file, whether or not it got there
    char text[STATE_TEXT_SIZE];     // that state's text
    char read_buffer[STATE_FILE_READ_LIMIT + 1];  // the file as read at start-up
};

KeptStateRun run;

// Set while the state is compared or written outside a signal handler; a stop signal that comes
// meanwhile is left for that code to act on once the file is whole.
volatile std::sig_atomic_t writing;
volatile std::sig_atomic_t stop_signal;

// The key each mode value is selected with, as its key would select it.
constexpr char BASE_KEYS[4] = {'B', 'O', 'D', 'H'};
constexpr char ANGLE_KEYS[3] = {CTRL_D, CTRL_G, CTRL_R};

// The index of word in names (any case: the program sets no locale, so the comparison is ASCII's),
// or -1.
int name_index(const char* word, const char* const* names, int count) {
    for (int i = 0; i < count; i++)
        if (strcasecmp(word, names[i]) == 0) return i;
    return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One line's words: the key, the value, and nothing after them but blanks or a "#" comment.
bool split_line(char* line, char** key, char** value) {
    char* at = line;
    while (is_blank(*at)) at++;
    *key = at;
    while (*at != '\0' && !is_blank(*at)) at++;
    if (*at == '\0') return false;
    *at++ = '\0';
    while (is_blank(*at)) at++;
    *value = at;
    while (*at != '\0' && !is_blank(*at) && *at != '#') at++;
    if (at == *value) return false;
    char* end = at;
    while (is_blank(*at)) at++;
    if (*at != '\0' && *at != '#') return false;
    *end = '\0';
    return true;
}

// A register's value as strtod reads it (decimal, hexadecimal floating point, inf, nan), whole.
bool read_register_value(const char* word, double* value) {
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(word, &end);
    if (end == word || *end != '\0') return false;
    // Out of range, as a person may type it: strtod's nearest value (0 or an infinity) is not what
    // was meant. A denormal, also reported as out of range, is a value of its own and is kept.
    if (errno == ERANGE && (number == 0 || std::isinf(number))) return false;
    *value = number;
    return true;
}

// The mode lines: the key, where its value goes, the bit that says it was given, and the names its
// value is one of, or none for a digit below count.
struct ModeLine {
    const char* key;
    int KeptState::*mode;
    unsigned bit;
    const char* const* names;
    int count;
};
// clang-format off
constexpr ModeLine MODE_LINES[] = {
    /* key          mode                    bit             names           count */
    { "base",       &KeptState::base,       KEPT_BASE,      BASE_NAMES,     4  },
    { "angle",      &KeptState::angle,      KEPT_ANGLE,     ANGLE_NAMES,    3  },
    { "notation",   &KeptState::notation,   KEPT_NOTATION,  NOTATION_NAMES, 2  },
    { "accuracy",   &KeptState::accuracy,   KEPT_ACCURACY,  nullptr,        10 },
};
// clang-format on
static_assert(std::size(MODE_LINES) == 4, "one line for each mode kept");

// One line after the first; false when it is not understood.
bool apply_line(char* line, KeptState* state, unsigned* present) {
    char *key = nullptr, *value = nullptr;
    if (!split_line(line, &key, &value)) return false;
    if ((key[0] == 'r' || key[0] == 'R') && key[1] >= '0' && key[1] <= '9' && key[2] == '\0') {
        int n = key[1] - '0';
        if (!read_register_value(value, &state->registers[n])) return false;
        *present |= 1u << n;
        return true;
    }
    for (const ModeLine& mode : MODE_LINES) {
        if (strcasecmp(key, mode.key) != 0) continue;
        int index = -1;
        if (mode.names != nullptr)
            index = name_index(value, mode.names, mode.count);
        else if (value[0] >= '0' && value[0] < '0' + mode.count && value[1] == '\0')
            index = value[0] - '0';
        if (index < 0) return false;
        state->*mode.mode = index;
        *present |= mode.bit;
        return true;
    }
    return false;
}

// A line with nothing but blanks or a comment.
bool is_empty_line(const char* line) {
    while (is_blank(*line)) line++;
    return *line == '\0' || *line == '#';
}

bool is_end_line(const char* line) {
    while (is_blank(*line)) line++;
    if (std::strncmp(line, "end", 3) != 0) return false;
    return is_empty_line(line + 3);
}

void report_write_failure() {
    if (run.write_reported) return;
    run.write_reported = true;
    std::fprintf(stderr, "%s: cannot keep the state in %s: %s; the calculator goes on without it\n",
                 options.program_name, run.path, std::strerror(errno));
}

// Formats and writes state; a failure is reported once a run.
void write_state(const KeptState& state) {
    run.written = state;
    long length = format_kept_state(state, run.text, sizeof run.text);
    if (length < 0) return;  // never: the text has room for the longest values
    if (!make_state_directory(run.directory) || !replace_state_file(run.path, run.text, length))
        report_write_failure();
}

// Ends the process by a stop signal as its default action would, once the state is written.
void end_by_signal(int signal_number) {
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);
}

// SIGTERM or SIGHUP. The file already holds the state after the last handled event: the process
// ends at once, unless a change is under way (an event being handled changed something, or the
// state is being written), which the code that is running writes before it ends the process.
void on_stop_signal(int signal_number) {
    if (writing == 0 && same_kept_state(current_kept_state(), run.written)) {
        end_by_signal(signal_number);
        return;
    }
    stop_signal = signal_number;
}

void install_stop_handler(int signal_number) {
    struct sigaction action{}, previous{};
    sigaction(signal_number, nullptr, &previous);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) return;
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void keep_state_at_exit() { keep_state_if_changed(); }

// Reads the file into state; a file that cannot be used is set aside with one message. False when
// the file must not be written this run (it could not be set aside).
bool read_kept_state(KeptState* state, unsigned* present) {
    long length = 0;
    char problem[TEXT_SIZE];
    switch (read_state_file(run.path, run.read_buffer, sizeof run.read_buffer, &length)) {
        case STATE_READ_ABSENT: return true;
        case STATE_READ_OK:
            if (parse_kept_state(run.read_buffer, length, state, present, problem)) return true;
            break;
        case STATE_READ_NOT_REGULAR: copy_text(problem, "is not a regular file"); break;
        case STATE_READ_TOO_LONG:
            std::snprintf(problem, sizeof problem, "is longer than %s", STATE_FILE_READ_LIMIT_TEXT);
            break;
        case STATE_READ_FAILED:
            std::snprintf(problem, sizeof problem, "cannot be read (%s)", std::strerror(errno));
            break;
    }
    *present = 0;
    char set_aside[TEXT_SIZE];
    if (set_state_file_aside(run.path, set_aside)) {
        std::fprintf(stderr, "%s: state file %s %s; set aside as %s, starting afresh\n", options.program_name,
                     run.path, problem, set_aside);
        return true;
    }
    std::fprintf(stderr, "%s: state file %s %s and cannot be set aside (%s); nothing is kept this run\n",
                 options.program_name, run.path, problem, std::strerror(errno));
    return false;
}

void apply_kept_state(const KeptState& state, unsigned present) {
    for (int n = 0; n < REGISTER_COUNT; n++)
        if (present & (1u << n)) calc.registers[n] = state.registers[n];
    if ((present & KEPT_ACCURACY) && !options.accuracy_given) calc.accuracy = state.accuracy;
    if (present & KEPT_BASE) {
        calc.current_key = BASE_KEYS[state.base];
        set_base();
    }
    if (present & KEPT_ANGLE) {
        calc.current_key = ANGLE_KEYS[state.angle];
        set_angle_mode();
    }
    if ((present & KEPT_NOTATION) && state.notation != calc.notation) toggle_notation();
}

}  // namespace

bool keep_state_word(const char* word) { return switch_word(word) == 1; }

long format_kept_state(const KeptState& state, char* text, long size) {
    long used = 0;
    auto add = [&](int length) {
        if (length < 0 || used + length >= size) used = size;
        else used += length;
    };
    add(std::snprintf(text, static_cast<std::size_t>(size), "%s%d\n", STATE_FIRST_LINE, STATE_FORMAT_VERSION));
    if (used < size)
        add(std::snprintf(text + used, static_cast<std::size_t>(size - used),
                          "# The calculator's registers and modes, written whenever one changes.\n"
                          "# A register is exact in hexadecimal floating point; a decimal number may be\n"
                          "# written instead. The file must end with the line \"end\".\n"
                          "base %s\nangle %s\nnotation %s\naccuracy %d\n",
                          BASE_NAMES[state.base & 3], ANGLE_NAMES[state.angle >= 0 && state.angle <= 2 ? state.angle : 0],
                          NOTATION_NAMES[state.notation & 1], state.accuracy));
    for (int n = 0; n < REGISTER_COUNT && used < size; n++)
        add(std::snprintf(text + used, static_cast<std::size_t>(size - used), "r%d %a  # %.17g\n", n,
                          state.registers[n], state.registers[n]));
    if (used < size) add(std::snprintf(text + used, static_cast<std::size_t>(size - used), "end\n"));
    return used < size ? used : -1;
}

bool parse_kept_state(const char* text, long length, KeptState* state, unsigned* present,
                      char (&problem)[TEXT_SIZE]) {
    *present = 0;
    if (static_cast<long>(strnlen(text, static_cast<std::size_t>(length))) != length) {
        copy_text(problem, "holds a NUL byte");
        return false;
    }
    if (!check_version_line(text, length, STATE_FIRST_LINE, STATE_FORMAT_VERSION, "state", problem)) return false;
    KeptState read = *state;
    unsigned given = 0;
    bool ended = false;
    int line_number = 1;
    const char* at = std::strchr(text, '\n');
    while (at != nullptr && at[1] != '\0') {
        const char* start = at + 1;
        line_number++;
        at = std::strchr(start, '\n');
        std::size_t line_length = at != nullptr ? static_cast<std::size_t>(at - start) : std::strlen(start);
        if (line_length > 0 && start[line_length - 1] == '\r') line_length--;
        char line[TEXT_SIZE];
        if (line_length >= sizeof line) {
            std::snprintf(problem, sizeof problem, "line %d is too long", line_number);
            return false;
        }
        copy_text(line, line_length + 1, start);
        if (is_empty_line(line)) continue;
        if (ended) {
            std::snprintf(problem, sizeof problem, "line %d follows the end line", line_number);
            return false;
        }
        if (is_end_line(line)) {
            ended = true;
            continue;
        }
        if (!apply_line(line, &read, &given)) {
            // A last line without its newline is where a cut file stops.
            if (at == nullptr)
                copy_text(problem, "is cut short (no end line)");
            else
                std::snprintf(problem, sizeof problem, "line %d is not understood", line_number);
            return false;
        }
    }
    if (!ended) {
        copy_text(problem, "is cut short (no end line)");
        return false;
    }
    *state = read;
    *present = given;
    return true;
}

KeptState current_kept_state() {
    KeptState state{};
    for (int n = 0; n < REGISTER_COUNT; n++) state.registers[n] = calc.registers[n];
    state.base = calc.base;
    state.angle = calc.angle;
    state.notation = calc.notation;
    state.accuracy = calc.accuracy;
    return state;
}

bool same_kept_state(const KeptState& a, const KeptState& b) {
    for (int n = 0; n < REGISTER_COUNT; n++)
        if (std::bit_cast<std::uint64_t>(a.registers[n]) != std::bit_cast<std::uint64_t>(b.registers[n])) return false;
    return a.base == b.base && a.angle == b.angle && a.notation == b.notation && a.accuracy == b.accuracy;
}

void restore_kept_state() {
    if (!read_switch(frontend.connection, "keepState")) return;
    if (!state_directory(run.directory) || !state_file_name(run.path, run.directory, STATE_FILE_NAME)) {
        std::fprintf(stderr, "%s: keepState: no state directory (HOME is unset or the name too long); nothing is kept\n",
                     options.program_name);
        return;
    }
    KeptState kept = current_kept_state();
    unsigned present = 0;
    run.on = read_kept_state(&kept, &present);
    apply_kept_state(kept, present);
    if (!run.on) return;
    remove_stale_temporaries(run.path);
    run.written = current_kept_state();
    after_each_event = keep_state_if_changed;
    std::atexit(keep_state_at_exit);
    install_stop_handler(SIGTERM);
    install_stop_handler(SIGHUP);
}

void keep_state_if_changed() {
    if (!run.on) return;
    writing = 1;
    KeptState now = current_kept_state();
    if (!same_kept_state(now, run.written)) write_state(now);
    writing = 0;
    if (stop_signal != 0) {
        // A stop signal came while the state was changing or being written: what it found is now
        // in the file.
        writing = 1;
        now = current_kept_state();
        if (!same_kept_state(now, run.written)) write_state(now);
        end_by_signal(stop_signal);
    }
}
