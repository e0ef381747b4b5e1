// The configuration's text files: regular files only, read line by line within a byte limit.
#include "config/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_regular_file(const char* name) {
    // A FIFO would hold the reader until something wrote to it, a device such as /dev/zero never
    // ends, a directory has no lines: all are passed over like a missing file.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

bool read_text_line(std::FILE* file, char* line, int size, TextFileReading* reading) {
    // A regular file can still be endless (a sparse file of terabytes, /proc/self/pagemap, a file
    // that another program keeps appending to): past the limit nothing more is read.
    if (reading->bytes_left <= 0) {
        if (!reading->cut && std::getc(file) != EOF) reading->cut = true;
        return false;
    }
    int length = 0;
    while (length < size - 1) {
        int c = std::getc(file);
        if (c == EOF) break;
        line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[length] = '\0';
    reading->bytes_left -= length;
    return length > 0;
}
