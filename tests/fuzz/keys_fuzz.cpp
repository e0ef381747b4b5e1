// Fuzz target: key sequences through press_button, on the real front end and a private Xvfb.
// The input is split at its first NUL byte: the bytes before it are a resource file read with
// read_resource_file (so the keys can run user functions it defines); the bytes after it (or the
// whole input, when it has no NUL) are presses: a byte below 0x80 is a key character (its row, or
// none), a byte from 0x80 to 0xef is the row (byte - 0x80) - 20 itself, so rows below 0 and
// above 76 are pressed too; a byte from 0xf0 up and the byte after it are a choice from the digit
// menu (apply_digit_choice with MENU_KEYS position byte & 7 and choice next byte % 12, 0 and 11
// being no choice), as the right button makes it. The invariants are checked after every press.
// A press that ends the program (QUIT) ends the input there; QUIT destroys the windows before it
// exits, so they are made again for the next input.
#include "fuzz_support.h"

#include "support/app.h"

#include "config/resource_file.h"
#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bring the windows back to the start-up look before the state is restored.
void close_windows() {
    calc.pending_key = 0;
    calc.error = 0;
    calc.key_mode = 0;
    if (calc.registers_shown) press_button(find_button('M'));
    calc.pending_key = 0;
    calc.error = 0;
    if (calc.key_labels_shown) press_button(find_button('K'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_program_for_fuzzing();
    save_pristine_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    close_windows();
    restore_pristine_state();
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const uint8_t* keys = data;
    if (nul) {
        const std::string file = scratch_dir() + "/keys.res";
        write_file(file, data, static_cast<size_t>(nul - data));
        read_resource_file(file.c_str());
        keys = nul + 1;
    }
    check_invariants("reading the resource file");
    for (const uint8_t* k = keys; k < data + size; k++) {
        int status;
        if (*k >= 0xf0) {  // a choice from the digit menu of the right button: position, then choice
            int position = *k & 7;
            int choice = k + 1 < data + size ? *++k % 12 : 0;
            status = run_trapping_exit([position, choice] { apply_digit_choice(position, choice); });
        } else {
            int row = *k < 0x80 ? find_button(*k) : (*k - 0x80) - 20;
            status = run_trapping_exit([row] { press_button(row); });
        }
        if (status != -1) {  // the program ended; nothing after it would run
            if (status != 0) fuzz_fail("QUIT exited with status %d", status);
            if (panel_exists()) fuzz_fail("QUIT left its panel on the screen");
            remake_windows();
            break;
        }
        check_invariants("a key press");
    }
    app_pump();
    check_invariants("the events the presses caused");
    // Outside help, the number display shows the display text itself.
    if (calc.key_mode != '?' && std::strcmp(ITEM_SLOTS[ITEM_DISPLAY].text, calc.display) != 0)
        fuzz_fail("the display shows \"%s\" but its text is \"%s\"", ITEM_SLOTS[ITEM_DISPLAY].text, calc.display);
    return 0;
}
