// Registers, constants and user functions.
#include "registers.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "key_processing.h"
#include "number_format.h"
#include "tape.h"

namespace {

// The register, constant or function number of a second key: only the decimal digits count.
int decimal_digit(char key) { return key >= '0' && key <= '9' ? digit_value(key) : -1; }

// What STO puts into a register that holds `stored`, under the prefix in key_mode.
double stored_value(double stored) {
    // The register is the left operand: with 12 stored and 5 as the value, '-' gives 7 and '/'
    // gives 2.4. Without a prefix the old content is dropped.
    switch (calc.key_mode) {
        case '+': return stored + calc.value;
        case '-': return stored - calc.value;
        case 'x': return stored * calc.value;
        case '/': return stored / calc.value;
        default: return calc.value;
    }
}

// The tape's name of that store.
const char* store_name() {
    switch (calc.key_mode) {
        case '+': return "STO+";
        case '-': return "STO-";
        case 'x': return "STOx";
        case '/': return "STO/";
        default: return "STO";
    }
}

}  // namespace

bool is_store_prefix(int key) { return key == '+' || key == '-' || key == 'x' || key == '/'; }

// A digit completes the operation. A prefix after STO is only noted in key_mode, where
// stored_value and store_name find it once the digit comes.
void store_recall() {
    int d = decimal_digit(calc.current_key);
    if (d >= 0) {
        if (calc.pending_key == 'r') {
            calc.value = calc.registers[d];
            tape_register("RCL", d, calc.value);
        } else if (calc.pending_key == 's') {
            calc.registers[d] = stored_value(calc.registers[d]);
            // Taken before key_mode is cleared, since store_name reads it; clearing it keeps this
            // prefix out of the next store.
            const char* name = store_name();
            calc.key_mode = 0;
            paint_registers();
            tape_register(name, d, calc.registers[d]);
        }
        return;
    }
    if (calc.pending_key == 's' && is_store_prefix(calc.current_key)) calc.key_mode = calc.current_key;
}

void exchange_register() {
    int d = decimal_digit(calc.current_key);
    if (d < 0) return;
    double held = calc.registers[d];
    calc.registers[d] = calc.value;
    calc.value = held;
    paint_registers();
    tape_register("EXCH", d, calc.value);
}

void recall_constant() {
    int d = decimal_digit(calc.current_key);
    if (d < 0) return;
    calc.value = calc.constants[d];
    show_value(calc.value);
    tape_register("CON", d, calc.value);
}

void run_function() {
    // Cleared before the replay, so that the first replayed key is not taken as another second key
    // of FUN.
    calc.pending_key = 0;
    int d = decimal_digit(calc.current_key);
    if (d < 0 || calc.function_depth >= FUNCTION_NESTING_LIMIT) return;
    // Only the outermost call fills the budget; nested calls draw on the same count, so once it
    // reaches 0 the loops at every depth stop.
    if (calc.function_depth == 0) calc.replays_left = FUNCTION_REPLAY_LIMIT;
    calc.function_depth++;
    const char* keys = calc.function_keys[d];
    for (int i = 0; i < TEXT_SIZE && keys[i] != '\0' && calc.replays_left > 0; i++) {
        int row = find_button(static_cast<unsigned char>(keys[i]));
        // A character without a button is skipped and costs nothing from the budget.
        if (row < 0) continue;
        calc.replays_left--;
        press_button(row);
    }
    // Pairs with the increment above; the early returns come before it, so the depth is back at 0
    // when the outermost call ends.
    calc.function_depth--;
}
