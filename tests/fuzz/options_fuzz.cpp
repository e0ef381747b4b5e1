// Fuzz target: the command line. The input is split at its NUL bytes into the words after the
// program name; parse_options runs on them and may end through exit(), which the trap catches.
#include "fuzz_support.h"

#include "config/options.h"
#include "engine/calc_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    words.push_back("ciphrona");
    std::string word;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    copy_text(options.program_name, argv[0]);
    calc.accuracy = -1;  // parse_options must set it before anything else
    int status = run_trapping_exit([&] { parse_options(argc, argv.data()); });
    if (status != -1 && status != 0 && status != 1) fuzz_fail("parse_options exited with status %d", status);
    if (calc.accuracy < 0 || calc.accuracy > 9) fuzz_fail("accuracy %d after parse_options", calc.accuracy);
    if (!terminated(options.program_name, sizeof options.program_name) ||
        !terminated(options.display_name, sizeof options.display_name) ||
        !terminated(options.geometry, sizeof options.geometry) ||
        !terminated(options.help_file_name, sizeof options.help_file_name))
        fuzz_fail("an option text is not terminated inside its field");
    return 0;
}
