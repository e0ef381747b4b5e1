// Scratch directories and files for the tests that give the program files to read; removed at exit.
#pragma once

#include <cstddef>
#include <string>

// A new directory /tmp/<prefix>XXXXXX, readable by every user; removed with its contents at exit.
std::string make_scratch_directory(const char* prefix);

// Write `content` to `path` as it stands (binary), readable by every user. An existing file is
// rewritten in place, so a program that holds it open reads the new content.
void write_scratch_file(const std::string& path, const std::string& content);

// A new scratch directory whose absolute name has exactly `length` characters (nested directories
// of at most 100 characters each below one made by make_scratch_directory).
std::string scratch_directory_of_length(const char* prefix, std::size_t length);

// Write `head` to `path`, then make the file `size` bytes long by a hole after it (halving down to
// 64 GiB where the file system takes no such size): a regular file that never ends for a reader.
// The size reached, 0 when none could be made.
long long write_sparse_file(const std::string& path, const std::string& head, long long size);
