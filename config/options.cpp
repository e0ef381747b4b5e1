// The command line: every option, its message and its exit status.
#include "config/options.h"

#include "frontend/layout.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

StartupOptions options;

namespace {

// A word read as a decimal integer: leading blanks, a sign and the leading digits; no digits give 0.
// Numbers beyond the range of int are held at its ends.
int read_decimal(const char* word) {
    long value = std::strtol(word, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The number of words an option of the -W family skips unread, or -1 for the ones that act.
int words_skipped_after_w(char option) {
    switch (option) {
        case 'H':
        case 'g':
        case 'n': return 0;
        case 'I':
        case 'L':
        case 'T':
        case 'h':
        case 'l':
        case 't':
        case 'w': return 1;
        case 's': return 2;
        case 'b':
        case 'f': return 3;
        default: return -1;
    }
}

// One -W option at argv[i]; returns the position of the last word it consumed.
int parse_w_option(int argc, char** argv, int i) {
    char option = argv[i][2];
    int skipped = words_skipped_after_w(option);
    if (skipped >= 0) return i + skipped;
    char x[TEXT_SIZE], y[TEXT_SIZE];
    switch (option) {
        case 'i': options.start_iconic = true; return i;
        case 'P':
            take_option_argument(x, TEXT_SIZE, argc, argv, i + 1, "-WP needs x coordinate");
            take_option_argument(y, TEXT_SIZE, argc, argv, i + 2, "-WP needs y coordinate");
            options.icon_x = read_decimal(x);
            options.icon_y = read_decimal(y);
            options.icon_position_given = true;
            return i + 2;
        case 'p':
            take_option_argument(x, TEXT_SIZE, argc, argv, i + 1, "-Wp needs x coordinate");
            take_option_argument(y, TEXT_SIZE, argc, argv, i + 2, "-Wp needs y coordinate");
            return i + 2;
        case '\0':
            // A lone -W: the message names no option letter (and writes no NUL byte).
            std::fprintf(stderr, "%s: -W unknown argument\n", options.program_name);
            return i;
        default:
            std::fprintf(stderr, "%s: -W%c unknown argument\n", options.program_name, option);
            return i;
    }
}

// The help file used when -h is not given: DEFAULT_HELP_FILE; when nothing is there, the help file at
// HELP_FILE_FROM_PROGRAM from the directory of the running program (as /proc/self/exe names it), if
// that is a regular file, so that a tree installed under another prefix or moved finds its own help.
// A default that is no absolute name is left to the PATH search of the help file lookup.
void choose_default_help_file() {
    copy_text(options.help_file_name, DEFAULT_HELP_FILE);
    struct stat status;
    if (DEFAULT_HELP_FILE[0] != '/' || stat(DEFAULT_HELP_FILE, &status) == 0) return;
    char program[TEXT_SIZE];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    // No name, or one that may have been cut short: no other place to look.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof program)) return;
    program[length] = '\0';
    char* last_slash = std::strrchr(program, '/');
    if (last_slash == nullptr) return;
    last_slash[1] = '\0';
    char candidate[TEXT_SIZE];
    int written = std::snprintf(candidate, sizeof candidate, "%s%s", program, HELP_FILE_FROM_PROGRAM);
    if (written < 0 || written >= static_cast<int>(sizeof candidate)) return;
    if (stat(candidate, &status) == 0 && S_ISREG(status.st_mode)) copy_text(options.help_file_name, candidate);
}

void print_version(std::FILE* stream) { std::fprintf(stream, "%s version 2.4.%1d\n", options.program_name, VERSION_MINOR); }

void print_usage_lines(std::FILE* stream) {
    std::fprintf(stream, "Usage: %s: [-d display] [-g geometry] ", options.program_name);
    std::fprintf(stream, "[-h helpfile] [-i] [-s scale] [-v] [-Wi] [-Wp x y] [-WP x y]\n");
}

}  // namespace

void parse_options(int argc, char** argv) {
    choose_default_help_file();
    options.display_name[0] = '\0';
    options.geometry[0] = '\0';
    options.start_iconic = false;
    options.icon_x = options.icon_y = 0;
    options.icon_position_given = false;
    options.scale = 0;
    calc.accuracy = 2;
    options.accuracy_given = false;

    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (word[0] != '-') continue;
        char value[TEXT_SIZE];
        switch (word[1]) {
            case 'a':
                take_option_argument(value, TEXT_SIZE, argc, argv, ++i, "-a needs accuracy value");
                calc.accuracy = read_decimal(value);
                options.accuracy_given = calc.accuracy >= 0 && calc.accuracy <= 9;
                if (!options.accuracy_given) {
                    std::fprintf(stderr, "%s: accuracy should be in the range 0-9\n", options.program_name);
                    calc.accuracy = 2;
                }
                break;
            case 'd':
                take_option_argument(options.display_name, TEXT_SIZE, argc, argv, ++i,
                                     "-d needs display information");
                break;
            case 'g':
                take_option_argument(options.geometry, TEXT_SIZE, argc, argv, ++i,
                                     "-g needs geometry information");
                break;
            case 'h':
                take_option_argument(options.help_file_name, TEXT_SIZE, argc, argv, ++i,
                                     "-h needs helpfile name");
                break;
            case 'i': break;
            case 's':
                take_option_argument(value, TEXT_SIZE, argc, argv, ++i, "-s needs scale value");
                options.scale = read_scale(value);
                break;
            case 'v': print_version(stderr); break;
            case 'W': i = parse_w_option(argc, argv, i); break;
            case '-':
                // The two whole words that other programs' users type; any other "--" word is unknown.
                if (std::strcmp(word, "--version") == 0) {
                    print_version(stdout);
                    std::exit(0);
                }
                if (std::strcmp(word, "--help") == 0) {
                    print_usage_lines(stdout);
                    std::exit(0);
                }
                print_usage();
            default: print_usage();
        }
    }
}

void take_option_argument(char* field, int size, int argc, char** argv, int position, const char* message) {
    if (position >= argc || argv[position][0] == '-') {
        std::fprintf(stderr, "%s: %s as next argument.\n", options.program_name, message);
        std::exit(1);
    }
    // A word that does not fit its field is refused rather than cut: a cut display, geometry or
    // file name would silently name something else.
    if (std::strlen(argv[position]) >= static_cast<std::size_t>(size)) {
        std::fprintf(stderr, "%s: %s of at most %d characters.\n", options.program_name, message, size - 1);
        std::exit(1);
    }
    copy_text(field, static_cast<std::size_t>(size), argv[position]);
}

int read_scale(const char* word) {
    int scale = read_decimal(word);
    if (scale >= SMALLEST_SCALE && scale <= LARGEST_SCALE) return scale;
    std::fprintf(stderr, "%s: scale should be in the range %d-%d\n", options.program_name, SMALLEST_SCALE,
                 LARGEST_SCALE);
    return 1;
}

void print_usage() {
    print_usage_lines(stderr);
    std::exit(0);
}
