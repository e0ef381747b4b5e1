// The help file, found at start-up along PATH, and the help display of the "?" key (show_help,
// dismiss_help and repaint_help, declared in engine/frontend_api.h); it draws only through the front end.
#pragma once

#include <cstdio>

constexpr const char* HELP_HEADER = "_ciphrona.help_\n";
constexpr int HELP_LINE_MAX = 4096;

extern std::FILE* help_file;  // open from start-up to the end of the run; nullptr when none was found

// Opens the file by its name, else along PATH (names beginning with '/' are not searched); without
// success prints "<program>: Help file: <name> not found" and sets help_count to 0.
void find_help_file(const char* name);
