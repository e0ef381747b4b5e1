// Scratch directories and files for the tests.
#include "scratch_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> made_directories;

void remove_made_directories() {
    std::error_code ignored;
    for (const std::string& dir : made_directories) std::filesystem::remove_all(dir, ignored);
}

}  // namespace

std::string make_scratch_directory(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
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
