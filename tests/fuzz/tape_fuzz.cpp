// Fuzz target: the paper tape's file. The bytes are a tape file: read back from a file as start-up
// reads it, whole and (through a small buffer) by its end only, and taken line by line; every line
// taken has its number within its text, and its text as the program writes it reads back to the
// very same line.
#include "fuzz_support.h"

#include "config/kept_tape.h"
#include "config/state_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

long lines_taken;

void check_line(const TapeEntry& line) {
    lines_taken++;
    const long length = static_cast<long>(std::strlen(line.text));
    if (length >= TAPE_LINE_SIZE || line.number_start + line.number_length > length || line.kind > TAPE_ERROR)
        fuzz_fail("a line taken out of bounds: \"%s\" %d %d %d", line.text, line.number_start, line.number_length,
                  line.kind);
    char record[TAPE_RECORD_SIZE];
    const long written = format_tape_record(line, record, sizeof record);
    if (written <= 0 || record[written - 1] != '\n') fuzz_fail("a line taken did not fit its record");
    TapeEntry again{};
    if (!parse_tape_record(record, written - 1, &again)) fuzz_fail("the program's own record was refused: %s", record);
    if (std::strcmp(again.text, line.text) != 0 || again.number_start != line.number_start ||
        again.number_length != line.number_length || again.kind != line.kind)
        fuzz_fail("a line changed through its own record: %s", record);
}

// Reads the file with a buffer of `size` bytes; the lines taken, or -1 when the file was refused.
long read_with(const std::string& file, char* buffer, long size) {
    long length = 0, skipped = 0;
    char head[64];
    StateRead read = read_state_file_end(file.c_str(), buffer, size, &length, &skipped, head, sizeof head);
    if (read != STATE_READ_OK) fuzz_fail("read_state_file_end refused a regular file (%d)", static_cast<int>(read));
    if (length > size - 1 || length < 0 || skipped < 0)
        fuzz_fail("read %ld bytes, %ld skipped, into %ld", length, skipped, size);
    char problem[TEXT_SIZE] = "";
    lines_taken = 0;
    if (!read_tape_text(buffer, length, skipped, head, check_line, problem)) {
        if (lines_taken != 0) fuzz_fail("a refused file gave lines");
        if (problem[0] == '\0') fuzz_fail("a refused file without a problem named");
        return -1;
    }
    return lines_taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char buffer[TAPE_FILE_READ_SIZE];
    const std::string file = scratch_dir() + "/tape";
    write_file(file, data, size);
    const long whole = read_with(file, buffer, sizeof buffer);
    // Its end alone: a file that is usable whole is usable by its end, with no more lines.
    const long end = read_with(file, buffer, 48);
    if (whole >= 0 && size < sizeof buffer && (end < 0 || end > whole) && size > 47)
        fuzz_fail("the end of a usable file gave %ld lines against %ld", end, whole);
    return 0;
}
