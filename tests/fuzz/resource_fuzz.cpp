// Fuzz target: the resource-file reader. The first byte chooses how the fuzzed bytes (the rest)
// are read: 0 read_resource_file of a file holding them; 1 load_resources with HOME and the
// current directory both holding them as xciphron.res; 2 the same with HOME set to the first
// line of the bytes (any length); 3 with HOME unset. Every input also goes through
// expand_control_escapes as one word.
#include "fuzz_support.h"

#include "config/resource_file.h"
#include "engine/calc_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (chdir(scratch_dir().c_str()) != 0) std::abort();
    save_pristine_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    restore_pristine_state();
    int mode = size > 0 ? data[0] % 4 : 0;
    const uint8_t* bytes = size > 0 ? data + 1 : data;
    size_t length = size > 0 ? size - 1 : 0;
    const std::string file = scratch_dir() + "/" + RESOURCE_FILE_NAME;
    write_file(file, bytes, length);
    switch (mode) {
        case 0: read_resource_file(file.c_str()); break;
        case 1:
            setenv("HOME", scratch_dir().c_str(), 1);
            load_resources();
            break;
        case 2: {
            std::string home(reinterpret_cast<const char*>(bytes), length);
            home = home.substr(0, home.find_first_of(std::string("\n\0", 2)));
            setenv("HOME", home.c_str(), 1);
            load_resources();
            break;
        }
        case 3:
            unsetenv("HOME");
            load_resources();
            break;
    }
    check_invariants("reading a resource file");

    std::string word(reinterpret_cast<const char*>(bytes), length);
    const char* keys = expand_control_escapes(word.c_str());
    if (std::strlen(keys) > TEXT_SIZE - 1)
        fuzz_fail("expand_control_escapes gave %zu characters", std::strlen(keys));
    return 0;
}
