// Files kept between runs: the state directory, bounded reads and whole-file writes by rename.
#include "config/state_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the names of files kept between runs, reads them within a bound, replaces them whole and
// clears up leftovers. A caller forms the directory and path first and makes the directory before
// writing, since replace_state_file creates only the file. Both reads go through open_regular and
// then read_open_file, which takes over the descriptor and closes it. Nothing is held between
// calls; failures travel as return values with errno, so cleanup after an error saves and restores
// errno around close and unlink.
bool fits(int length) { return length >= 0 && length < TEXT_SIZE; }

// Writes all of text, taking short writes and interruptions in its stride.
bool write_all(int fd, const char* text, long length) {
    // With 1000 bytes to write and 600 taken, text moves on by 600 and the next turn asks for the
    // other 400.
    while (length > 0) {
        ssize_t written = write(fd, text, static_cast<std::size_t>(length));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller to report.
            if (written == 0) errno = EIO;
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

// Flushes the directory that holds path, so that a rename in it survives a power cut.
bool sync_directory_of(const char* path) {
    char directory[TEXT_SIZE];
    copy_text(directory, path);
    char* last_slash = std::strrchr(directory, '/');
    if (last_slash == nullptr) return true;
    // For "/state" the slash is itself the directory and stays, giving "/"; "/a/b/state" is cut to
    // "/a/b".
    if (last_slash == directory) last_slash[1] = '\0'; else last_slash[0] = '\0';
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    return synced;
}

}  // namespace

bool state_directory(char (&directory)[TEXT_SIZE]) {
    const char* base = std::getenv("XDG_STATE_HOME");
    // snprintf returns the length the whole name needs, so fits refuses a name that was cut short.
    if (base != nullptr && base[0] == '/') return fits(std::snprintf(directory, sizeof directory, "%s/ciphrona", base));
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return false;
    return fits(std::snprintf(directory, sizeof directory, "%s/.local/state/ciphrona", home));
}

bool state_file_name(char (&path)[TEXT_SIZE], const char* directory, const char* name) {
    return fits(std::snprintf(path, sizeof path, "%s/%s", directory, name));
}

bool make_state_directory(const char* directory) {
    char partial[TEXT_SIZE];
    copy_text(partial, directory);
    // Each component in turn, from the top: mkdir -p with the mode of a private directory.
    for (char* slash = partial + 1;; slash++) {
        // The scan starts after the first character, so a leading slash never yields an empty
        // name: "/home/u/x" makes "/home", "/home/u" and "/home/u/x" in turn.
        bool end = *slash == '\0';
        if (!end && *slash != '/') continue;
        *slash = '\0';
        if (mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
        struct stat status;
        // EEXIST also comes back for a plain file, so the type is checked here; stat follows
        // links, so a link to a directory is accepted.
        if (stat(partial, &status) != 0) return false;
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        // Must come before the slash is put back: at the end the terminator has to stay and the
        // loop must not step past it.
        if (end) return true;
        *slash = '/';
    }
}

namespace {

// Opens a regular file for reading without following a symbolic link or waiting on a FIFO.
StateRead open_regular(const char* path, int* fd, struct stat* status) {
    *fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return STATE_READ_ABSENT;
        // With O_NOFOLLOW, a symbolic link as the last component makes open fail with ELOOP.
        return errno == ELOOP ? STATE_READ_NOT_REGULAR : STATE_READ_FAILED;
    }
    StateRead result = STATE_READ_OK;
    // Asking the descriptor, not the path, ensures that the file checked is the one read, even if
    // the name is replaced meanwhile.
    if (fstat(*fd, status) != 0) result = STATE_READ_FAILED;
    else if (!S_ISREG(status->st_mode)) result = STATE_READ_NOT_REGULAR;
    if (result != STATE_READ_OK) {
        int saved = errno;
        close(*fd);
        errno = saved;
    }
    return result;
}

// Reads from fd's offset into buffer (room bytes at most); with `refuse_more`, one byte more is asked
// for to tell a file that fits from one that does not. Closes fd.
StateRead read_open_file(int fd, char* buffer, long room, bool refuse_more, long* length) {
    long total = 0;
    for (;;) {
        char* at = buffer + total;
        if (total >= room && !refuse_more) break;
        // Once room bytes are in, the one extra byte goes to spare, so the buffer is never
        // overrun. A file of exactly room bytes gets 0 from that read and is accepted.
        long wanted = total < room ? room - total : 1;
        char spare;
        ssize_t got = read(fd, total < room ? at : &spare, static_cast<std::size_t>(wanted));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return STATE_READ_FAILED;
        }
        if (got == 0) break;
        if (total >= room) {
            close(fd);
            return STATE_READ_TOO_LONG;
        }
        total += got;
    }
    close(fd);
    // total is at most room, which both callers set to size - 1, so the terminator fits.
    buffer[total] = '\0';
    *length = total;
    return STATE_READ_OK;
}

}  // namespace

StateRead read_state_file(const char* path, char* buffer, long size, long* length) {
    *length = 0;
    int fd = -1;
    struct stat status;
    StateRead opened = open_regular(path, &fd, &status);
    if (opened != STATE_READ_OK) return opened;
    return read_open_file(fd, buffer, size - 1, true, length);
}

StateRead read_state_file_end(const char* path, char* buffer, long size, long* length, long* skipped, char* head,
                              long head_size) {
    *length = 0;
    *skipped = 0;
    head[0] = '\0';
    int fd = -1;
    struct stat status;
    StateRead opened = open_regular(path, &fd, &status);
    if (opened != STATE_READ_OK) return opened;
    const long room = size - 1;
    // With size 101 room is 100: a file of 250 bytes gets skipped = 150, and its last 100 bytes
    // are read.
    if (status.st_size > room) {
        // pread leaves the file offset alone. If it fails, head is just empty and the read goes
        // on.
        ssize_t got = pread(fd, head, static_cast<std::size_t>(head_size - 1), 0);
        head[got > 0 ? got : 0] = '\0';
        *skipped = static_cast<long>(status.st_size) - room;
        if (lseek(fd, *skipped, SEEK_SET) < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return STATE_READ_FAILED;
        }
    }
    // A file that grows meanwhile is read no further than the buffer.
    return read_open_file(fd, buffer, room, false, length);
}

bool replace_state_file(const char* path, const char* text, long length) {
    char temporary[TEXT_SIZE];
    if (!fits(std::snprintf(temporary, sizeof temporary, "%s.%ld.new", path, static_cast<long>(getpid())))) {
        errno = ENAMETOOLONG;
        return false;
    }
    // A file of this name is left over from a process of the same number that was killed mid-write.
    unlink(temporary);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must be on the disk before the rename, or a power cut could leave the new name on
    // an incomplete file.
    bool written = write_all(fd, text, length) && fsync(fd) == 0;
    int saved = errno;
    // close can report a late write error; after an earlier failure the first errno is kept.
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (!written || rename(temporary, path) != 0) {
        // rename runs only when written is true, so here it is rename that failed and set errno.
        if (written) saved = errno;
        unlink(temporary);
        errno = saved;
        return false;
    }
    return sync_directory_of(path);
}

bool check_version_line(const char* text, long length, const char* first_line, int version, const char* kind,
                        char (&problem)[TEXT_SIZE]) {
    const long first_length = static_cast<long>(std::strlen(first_line));
    const bool named = length >= first_length &&
                       std::strncmp(text, first_line, static_cast<std::size_t>(first_length)) == 0;
    long given = 0, at = first_length;
    // Stopping at 1000000 keeps given to at most 9999999, so it cannot overflow; a digit left over
    // then fails the line-end test below.
    for (; named && at < length && text[at] >= '0' && text[at] <= '9' && given < 1000000; at++)
        given = given * 10 + (text[at] - '0');
    // A version below the expected one is refused as no such file, as is a first line without
    // digits.
    if (!named || at == first_length || (at < length && text[at] != '\n' && text[at] != '\r') || given < version) {
        std::snprintf(problem, sizeof problem, "is not a %s file", kind);
        return false;
    }
    if (given > version) {
        std::snprintf(problem, sizeof problem, "is of a later version (%ld) than this program reads (%d)", given,
                      version);
        return false;
    }
    return true;
}

bool set_state_file_aside(const char* path, char (&set_aside)[TEXT_SIZE]) {
    if (!fits(std::snprintf(set_aside, sizeof set_aside, "%s%s", path, SET_ASIDE_SUFFIX))) {
        errno = ENAMETOOLONG;
        return false;
    }
    return rename(path, set_aside) == 0;
}

void remove_stale_temporaries(const char* path) {
    char directory[TEXT_SIZE];
    copy_text(directory, path);
    char* last_slash = std::strrchr(directory, '/');
    if (last_slash == nullptr || last_slash == directory) return;
    *last_slash = '\0';
    // name points into the same buffer, just past the terminator that now ends the directory part.
    const char* name = last_slash + 1;
    std::size_t name_length = std::strlen(name);
    DIR* listing = opendir(directory);
    if (listing == nullptr) return;
    std::time_t now = std::time(nullptr);
    for (int seen = 0; seen < STALE_SCAN_LIMIT; seen++) {
        const dirent* entry = readdir(listing);
        if (entry == nullptr) break;
        // "<name>.<pid>.new"
        const char* at = entry->d_name;
        if (std::strncmp(at, name, name_length) != 0 || at[name_length] != '.') continue;
        char* end = nullptr;
        long pid = std::strtol(at + name_length + 1, &end, 10);
        // For "state.123.new" strtol reads 123 and stops at ".new"; "state.bad" has no digits and
        // is passed over. A pid of 0 or less must not reach kill, where it would mean a process
        // group.
        if (end == at + name_length + 1 || std::strcmp(end, ".new") != 0 || pid <= 0) continue;
        if (pid == static_cast<long>(getpid())) continue;
        // Signal 0 only tests for existence. Any error but ESRCH, such as EPERM for another user's
        // process, counts as still running.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat status;
        if (fstatat(dirfd(listing), at, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        if (now - status.st_mtime < STALE_TEMPORARY_SECONDS) continue;
        unlinkat(dirfd(listing), at, 0);
    }
    closedir(listing);
}
