// The help file: found at start-up along PATH, and the help display of the "?" key on the panel.
#pragma once

#include <cstdio>

constexpr const char* HELP_HEADER = "_ciphrona.help_\n";
constexpr int HELP_LINE_MAX = 4096;

extern std::FILE* help_file;

void find_help_file(const char* name);
