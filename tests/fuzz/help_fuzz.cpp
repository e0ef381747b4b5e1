// Fuzz target: finding the help file and showing and dismissing help texts, on the real front end
// and a private Xvfb. From the end of the input: the row pressed after "?", how the file is
// named, whether "?" is pressed from idle, whether a help text was dismissed before; then from
// the start: a PATH value, a file name and the help file's bytes.
// How the file is named: 0 by its absolute name; 1 by its bare name, found through PATH (the
// fuzzed entries, then the file's directory); 2 by the fuzzed name with the fuzzed PATH; 3 by the
// fuzzed name without PATH.
#include "fuzz_support.h"

#include "support/app.h"

#include "config/help.h"
#include "engine/calc_state.h"
#include "engine/key_processing.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_program_for_fuzzing();
    save_pristine_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    int row = in.ConsumeIntegralInRange<int>(0, BUTTON_COUNT - 1);
    int naming = in.ConsumeIntegralInRange<int>(0, 3);
    bool press_help_key = in.ConsumeBool();
    bool dismissed_before = in.ConsumeBool();
    std::string path = in.ConsumeRandomLengthString(1200);
    std::string name = in.ConsumeRandomLengthString(1200);
    std::string content = in.ConsumeRemainingBytesAsString();
    // Names and environment values end at a NUL byte.
    path = path.substr(0, path.find('\0'));
    name = name.substr(0, name.find('\0'));

    const std::string file = scratch_dir() + "/help.hel";
    write_file(file, content.data(), content.size());
    switch (naming) {
        case 0: name = file; setenv("PATH", path.c_str(), 1); break;
        case 1: name = "help.hel"; setenv("PATH", (path + ":" + scratch_dir()).c_str(), 1); break;
        case 2: setenv("PATH", path.c_str(), 1); break;
        case 3: unsetenv("PATH"); break;
    }

    restore_pristine_state();
    if (help_file) std::fclose(help_file);
    help_file = nullptr;
    find_help_file(name.c_str());
    if (naming <= 1 && help_file == nullptr) fuzz_fail("the help file %s was not found", name.c_str());
    if (dismissed_before && calc.help_count == 1) calc.help_count = 2;  // "?" then waits for a key
    check_invariants("find_help_file");

    if (press_help_key) {
        press_button(HELP_ROW);  // from idle, as a user starts it
    } else {
        calc.pending_key = '?';  // "?" already waiting for the key to explain
        calc.key_mode = '=';
    }
    check_invariants("the help key");
    press_button(row);
    app_pump();
    check_invariants("showing help");
    // Any key dismisses; at most two more presses end the help operation.
    for (int i = 0; i < 3 && calc.pending_key != 0; i++) {
        press_button(row);
        app_pump();
        check_invariants("dismissing help");
    }
    if (calc.pending_key != 0 || calc.key_mode == '?')
        fuzz_fail("help is still pending after three presses");
    return 0;
}
