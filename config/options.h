// The command line: fills the start-up options and the accuracy, prints the usage and version texts; opens nothing.
#pragma once

#include "engine/calc_state.h"
#include "frontend/layout.h"
#include "frontend/window_options.h"

#ifndef CIPHRONA_DEFAULT_HELP_FILE
#define CIPHRONA_DEFAULT_HELP_FILE "/usr/local/share/ciphrona/ciphrona.hel"
#endif

// The installed help file seen from the directory of the installed program.
#ifndef CIPHRONA_HELP_FILE_FROM_PROGRAM
#define CIPHRONA_HELP_FILE_FROM_PROGRAM "../share/ciphrona/ciphrona.hel"
#endif

constexpr const char* DEFAULT_HELP_FILE = CIPHRONA_DEFAULT_HELP_FILE;
constexpr const char* HELP_FILE_FROM_PROGRAM = CIPHRONA_HELP_FILE_FROM_PROGRAM;
constexpr int VERSION_MINOR = 12;

struct StartupOptions {
    char program_name[TEXT_SIZE];    // first command-line word, the prefix of every message
    char display_name[TEXT_SIZE];    // -d, empty for DISPLAY
    char geometry[TEXT_SIZE];        // -g, or the "Geometry" default
    char help_file_name[TEXT_SIZE];  // -h
    bool start_iconic;               // -Wi
    int icon_x, icon_y;              // -WP x y
    bool icon_position_given;        // -WP was given
    bool accuracy_given;             // -a was given: it wins over a kept accuracy
    int scale;                       // -s, 1 to 4; 0 when not given (the resource or the screen decides)
};

extern StartupOptions options;

// Sets the defaults, then walks the words after the first; may print messages and end the process
// (usage: status 0; --version and --help: the version line or the usage on standard output, status 0;
// a missing or overlong option argument: status 1).
void parse_options(int argc, char** argv);
// Copies argv[position] into field (size characters with the terminator), or ends the process with
// "<program>: <message> as next argument." when there is no word there or it begins with '-', and
// with "<program>: <message> of at most <size - 1> characters." when the word does not fit.
void take_option_argument(char* field, int size, int argc, char** argv, int position, const char* message);
// read_scale (frontend/window_options.h): a scale word read as -s reads it, its decimal value when
// that lies in 1 to 4, else 1 after the message "<program>: scale should be in the range 1-4".
// The two usage lines on standard error, then exit status 0.
[[noreturn]] void print_usage();
