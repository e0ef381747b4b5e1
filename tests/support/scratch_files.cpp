// Scratch directories and files for the tests.
#include "scratch_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes directories and files under /tmp for tests and notes each directory here, so that one exit
// handler, registered with the first of them, can remove them all.
std::vector<std::string> made_directories;

void remove_made_directories() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, so the remaining
    // directories are still tried.
    for (const std::string& dir : made_directories) std::filesystem::remove_all(dir, ignored);
}

}  // namespace

std::string make_scratch_directory(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    // mkdtemp creates the directory with mode 0700, which would shut out a program running as
    // another user.
    chmod(made, 0755);
    if (made_directories.empty()) std::atexit(remove_made_directories);
    made_directories.push_back(made);
    return made;
}

void write_scratch_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    chmod(path.c_str(), 0644);
}

std::string scratch_directory_of_length(const char* prefix, std::size_t length) {
    std::string path = make_scratch_directory(prefix);
    while (path.size() < length) {
        // One character is kept for the slash: from 20 to 221 characters, the parts are 100 and
        // then 99.
        std::size_t part = std::min<std::size_t>(100, length - path.size() - 1);
        path += "/" + std::string(part, 'p');
        mkdir(path.c_str(), 0755);
    }
    return path;
}

long long write_sparse_file(const std::string& path, const std::string& head, long long size) {
    write_scratch_file(path, head);
    // Extending by truncate stores no data blocks for the hole.
    while (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        if ((size /= 2) < (1LL << 36)) return 0;
    return size;
}
