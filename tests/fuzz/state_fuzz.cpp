// Fuzz target: the state file of continuous memory. The bytes are a state file: read back from a
// file as start-up reads it, and parsed; a state that parses has its modes in range, and its text as
// the program writes it parses again to the very same state, bit for bit.
#include "fuzz_support.h"

#include "config/kept_state.h"
#include "config/state_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char buffer[STATE_FILE_READ_LIMIT + 1];
    const std::string file = scratch_dir() + "/state";
    write_file(file, data, size);
    long length = 0;
    StateRead read = read_state_file(file.c_str(), buffer, sizeof buffer, &length);
    if (read == STATE_READ_OK && (static_cast<size_t>(length) != size || std::memcmp(buffer, data, size) != 0))
        fuzz_fail("read_state_file gave %ld bytes of %zu", length, size);
    if (read != STATE_READ_OK && !(read == STATE_READ_TOO_LONG && size > STATE_FILE_READ_LIMIT))
        fuzz_fail("read_state_file refused %zu bytes (%d)", size, static_cast<int>(read));
    if (read != STATE_READ_OK) return 0;

    KeptState state{};
    state.base = BASE_DEC;
    state.angle = ANGLE_DEG;
    state.notation = NOTATION_FIX;
    state.accuracy = 2;
    unsigned present = 0;
    char problem[TEXT_SIZE];
    if (!parse_kept_state(buffer, length, &state, &present, problem)) {
        if (present != 0) fuzz_fail("a refused file gave lines: %x", present);
        if (std::strlen(problem) == 0) fuzz_fail("a refused file without a problem named");
        return 0;
    }
    if (state.base < BASE_BIN || state.base > BASE_HEX || state.angle < ANGLE_DEG || state.angle > ANGLE_RAD ||
        state.notation < NOTATION_FIX || state.notation > NOTATION_SCI || state.accuracy < 0 || state.accuracy > 9)
        fuzz_fail("modes out of range: %d %d %d %d", state.base, state.angle, state.notation, state.accuracy);
    char text[STATE_TEXT_SIZE];
    long written = format_kept_state(state, text, sizeof text);
    if (written < 0) fuzz_fail("a parsed state did not fit its text");
    KeptState again{};
    unsigned present_again = 0;
    if (!parse_kept_state(text, written, &again, &present_again, problem))
        fuzz_fail("the program's own text was refused: %s", problem);
    // A NaN keeps neither sign nor payload through the text; every other value keeps every bit.
    for (double& value : state.registers)
        if (value != value) value = 0;
    for (double& value : again.registers)
        if (value != value) value = 0;
    if (!same_kept_state(state, again)) fuzz_fail("the state changed through its own text");
    return 0;
}
