// Command line (to be written).
#include "config/options.h"

#include <cstdlib>

StartupOptions options;

void parse_options(int, char**) {
    calc.accuracy = 2;
    copy_text(options.help_file_name, DEFAULT_HELP_FILE);
}
void take_option_argument(char*, int, int, char**, int, const char*) {}
void print_usage() { std::exit(0); }
