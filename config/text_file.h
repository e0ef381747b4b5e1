// The text files of the configuration (resource files, help file): opened only when they are regular
// files and read line by line within a limit of bytes per reading; nothing here reports or draws.
#pragma once

#include <cstdio>

// Far above any real resource or help file; what lies past it is never read.
constexpr long TEXT_FILE_READ_LIMIT = 1L << 20;
constexpr const char* TEXT_FILE_READ_LIMIT_TEXT = "1 MiB";

// One reading of a file, from where it starts to where it stops.
struct TextFileReading {
    long bytes_left;  // bytes still to be read; a line begun within the limit is read to its end
    bool cut;         // the limit was reached with more of the file to come
};

// A reading of TEXT_FILE_READ_LIMIT bytes at most.
constexpr TextFileReading TEXT_FILE_READING = {TEXT_FILE_READ_LIMIT, false};

// Opens a file for reading without waiting (a FIFO's open waits for no writer); anything but a
// regular file counts as not opened. nullptr when it does not open.
std::FILE* open_regular_file(const char* name);

// Reads a line as fgets does (at most size - 1 characters, the newline kept, NUL bytes stored as
// they come) while the reading has bytes left. False at the end of the file and once the limit is
// reached; then `cut` tells whether anything was left unread.
bool read_text_line(std::FILE* file, char* line, int size, TextFileReading* reading);
