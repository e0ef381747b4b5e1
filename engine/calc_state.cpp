// The state record, the button table and the shared tables.
#include "calc_state.h"

#include "frontend_api.h"
#include "functions.h"
#include "key_processing.h"
#include "modes.h"
#include "number_entry.h"
#include "operators.h"
#include "trigonometry.h"

#include <cstring>

// Holds the calculator's shared data: the one state record, the button table and the read-only
// number tables. A button's key character leads through the lookup table to its row, and the row
// supplies the label, the operation indicator and the action that press_button runs. That action
// takes no arguments, so it reads its key and operands from the state record and writes its
// results back there. Compile-time checks tie the row order to the row constants and to the keypad
// layout. The state record is filled by code run at program start, so initialisers of globals in
// other source files cannot count on it being ready.
CalcState calc = [] {
    // The empty braces zero the whole record, so texts start empty, registers hold 0, and no error
    // or pending key is set. Only fields needing another start value follow.
    CalcState s{};
    s.accuracy = 2;
    // With this set, display_holds_entry returns false, so the first digit typed replaces the
    // initial "0.00" instead of being appended to it.
    s.new_entry = 1;
    // '?' stands for no operator here, and reset_calculation puts back the same two marks; the
    // zero from the braces would be a different value.
    s.pending_operator = '?';
    s.previous_key = '?';
    // Paired by index with the descriptions below: entry 4, 2.54, belongs to "centimetres <=>
    // inch.". Reordering one list means reordering the other.
    const double defaults[REGISTER_COUNT] = {0.621, 1.4142135623730951, 2.718281828459045, 3.141592653589793,
                                             2.54,  57.29577951308232,  1048576,           0.0353,
                                             0.948, 0.061};
    const char* const descriptions[REGISTER_COUNT] = {"kilometres per hour <=> miles per hour.",
                                                      "square root of 2.",
                                                      "e.",
                                                      "pi.",
                                                      "centimetres <=> inch.",
                                                      "degrees in a radian.",
                                                      "2 ^ 20.",
                                                      "grams <=> ounce.",
                                                      "kilojoules <=> British thermal units.",
                                                      "cubic cms <=> cubic inches."};
    for (int n = 0; n < REGISTER_COUNT; n++) {
        s.constants[n] = defaults[n];
        copy_text(s.constant_descriptions[n], descriptions[n]);
    }
    // Two zeros after the point match the accuracy of 2 set above; clear_entry builds the same
    // text from the accuracy.
    copy_text(s.display, "0.00");
    return s;
}();

namespace {

// Short aliases that keep the table's columns narrow enough to read as a grid.
constexpr int SHOW = OPIND_SHOW, CLEAR = OPIND_CLEAR, KEEP = OPIND_KEEP;

// clang-format off
constexpr ButtonDef BUTTON_ROWS[] = {
    /* label    key       opind  palette  action                    row: key row, column, face */
    { "EXCH", CTRL_E,     SHOW,   6,  two_key_action         },  //  0: 0,0 upper
    { "CON ", '#',        SHOW,   5,  two_key_action         },  //  1: 0,0 lower
    { "BIN ", 'B',        CLEAR,  3,  set_base               },  //  2: 0,1 upper
    { "MEM ", 'M',        CLEAR,  5,  toggle_register_window },  //  3: 0,1 lower
    { "OCT ", 'O',        CLEAR,  3,  set_base               },  //  4: 0,2 upper
    { "D   ", 'd',        KEEP,   8,  enter_digit            },  //  5: 0,2 lower
    { "DEC ", 'D',        CLEAR,  3,  set_base               },  //  6: 0,3 upper
    { "E   ", 'e',        KEEP,   8,  enter_digit            },  //  7: 0,3 lower
    { "HEX ", 'H',        CLEAR,  3,  set_base               },  //  8: 0,4 upper
    { "F   ", 'f',        KEEP,   8,  enter_digit            },  //  9: 0,4 lower
    { "SCI ", CTRL_N,     CLEAR,  5,  toggle_mode            },  // 10: 0,5 upper
    { "FUN ", CTRL_F,     SHOW,   5,  two_key_action         },  // 11: 0,5 lower
    { "&32 ", '[',        CLEAR, 11,  apply_function         },  // 12: 1,0 upper
    { "STO ", 's',        SHOW,   6,  two_key_action         },  // 13: 1,0 lower
    { "&16 ", ']',        CLEAR, 11,  apply_function         },  // 14: 1,1 upper
    { "RCL ", 'r',        SHOW,   6,  two_key_action         },  // 15: 1,1 lower
    { "<   ", '<',        SHOW,  11,  two_key_action         },  // 16: 1,2 upper
    { "A   ", 'a',        KEEP,   8,  enter_digit            },  // 17: 1,2 lower
    { ">   ", '>',        SHOW,  11,  two_key_action         },  // 18: 1,3 upper
    { "B   ", 'b',        KEEP,   8,  enter_digit            },  // 19: 1,3 lower
    { "%   ", '%',        SHOW,  12,  apply_operator         },  // 20: 1,4 upper
    { "C   ", 'c',        KEEP,   8,  enter_digit            },  // 21: 1,4 lower
    { "clr ", KEY_DEL,    CLEAR,  5,  clear_all              },  // 22: 1,5 upper
    { "bsp ", CTRL_H,     KEEP,   5,  backspace              },  // 23: 1,5 lower
    { "OR  ", '|',        SHOW,   7,  apply_operator         },  // 24: 2,0 upper
    { "AND ", '&',        SHOW,   7,  apply_operator         },  // 25: 2,0 lower
    { "HYP ", 'h',        CLEAR,  5,  toggle_mode            },  // 26: 2,1 upper
    { "SIN ", CTRL_S,     CLEAR,  4,  apply_trig             },  // 27: 2,1 lower
    { "e^x ", '{',        CLEAR,  2,  apply_function         },  // 28: 2,2 upper
    { "7   ", '7',        KEEP,   9,  enter_digit            },  // 29: 2,2 lower
    { "10^x", '}',        CLEAR,  2,  apply_function         },  // 30: 2,3 upper
    { "8   ", '8',        KEEP,   9,  enter_digit            },  // 31: 2,3 lower
    { "y^x ", 'Y',        SHOW,   2,  apply_operator         },  // 32: 2,4 upper
    { "9   ", '9',        KEEP,   9,  enter_digit            },  // 33: 2,4 lower
    { "INT ", 'I',        CLEAR, 11,  apply_int_frac_abs     },  // 34: 2,5 upper
    { "X   ", 'x',        SHOW,  12,  apply_operator         },  // 35: 2,5 lower
    { "XNOR", 'n',        SHOW,   7,  apply_operator         },  // 36: 3,0 upper
    { "XOR ", '^',        SHOW,   7,  apply_operator         },  // 37: 3,0 lower
    { "INV ", 'i',        CLEAR,  5,  toggle_mode            },  // 38: 3,1 upper
    { "COS ", CTRL_C,     CLEAR,  4,  apply_trig             },  // 39: 3,1 lower
    { "ln  ", 'N',        CLEAR,  2,  apply_function         },  // 40: 3,2 upper
    { "4   ", '4',        KEEP,   9,  enter_digit            },  // 41: 3,2 lower
    { "log ", 'G',        CLEAR,  2,  apply_function         },  // 42: 3,3 upper
    { "5   ", '5',        KEEP,   9,  enter_digit            },  // 43: 3,3 lower
    { "SQRT", 'S',        CLEAR,  2,  apply_function         },  // 44: 3,4 upper
    { "6   ", '6',        KEEP,   9,  enter_digit            },  // 45: 3,4 lower
    { "FRAC", 'F',        CLEAR, 11,  apply_int_frac_abs     },  // 46: 3,5 upper
    { "/   ", '/',        SHOW,  12,  apply_operator         },  // 47: 3,5 lower
    { "NOT ", '~',        CLEAR,  7,  apply_function         },  // 48: 4,0 upper
    { "ACC ", 'A',        SHOW,   5,  two_key_action         },  // 49: 4,0 lower
    { "EXP ", 'E',        SHOW,   5,  enter_exponent         },  // 50: 4,1 upper
    { "TAN ", CTRL_T,     CLEAR,  4,  apply_trig             },  // 51: 4,1 lower
    { "1/x ", 'R',        CLEAR,  2,  apply_function         },  // 52: 4,2 upper
    { "1   ", '1',        KEEP,   9,  enter_digit            },  // 53: 4,2 lower
    { "x!  ", '!',        CLEAR,  2,  apply_function         },  // 54: 4,3 upper
    { "2   ", '2',        KEEP,   9,  enter_digit            },  // 55: 4,3 lower
    { "x^2 ", '@',        CLEAR,  2,  apply_function         },  // 56: 4,4 upper
    { "3   ", '3',        KEEP,   9,  enter_digit            },  // 57: 4,4 lower
    { "CHS ", 'C',        CLEAR, 11,  apply_function         },  // 58: 4,5 upper
    { "-   ", '-',        SHOW,  12,  apply_operator         },  // 59: 4,5 lower
    { "QUIT", 'q',        CLEAR,  5,  quit_program           },  // 60: 5,0 upper
    { "OFF ", 'o',        CLEAR,  5,  iconify_panel          },  // 61: 5,0 lower
    { "KEYS", 'K',        CLEAR,  5,  toggle_key_labels      },  // 62: 5,1 upper
    { "?   ", '?',        SHOW,   5,  two_key_action         },  // 63: 5,1 lower
    { "DEG ", CTRL_D,     CLEAR,  1,  set_angle_mode         },  // 64: 5,2 upper
    { "0   ", '0',        KEEP,   9,  enter_digit            },  // 65: 5,2 lower
    { "RAD ", CTRL_R,     CLEAR,  1,  set_angle_mode         },  // 66: 5,3 upper
    { ".   ", '.',        KEEP,  12,  enter_point            },  // 67: 5,3 lower
    { "GRAD", CTRL_G,     CLEAR,  1,  set_angle_mode         },  // 68: 5,4 upper
    { "=   ", '=',        CLEAR, 12,  apply_operator         },  // 69: 5,4 lower
    { "ABS ", 'U',        CLEAR, 11,  apply_int_frac_abs     },  // 70: 5,5 upper
    { "+   ", '+',        SHOW,  12,  apply_operator         },  // 71: 5,5 lower
    /* keyboard-only rows: no face on the keypad */
    { "X   ", 'X',        SHOW,   0,  apply_operator         },  // 72: multiply
    { "X   ", '*',        SHOW,   0,  apply_operator         },  // 73: multiply
    { "    ", CTRL_M,     CLEAR,  0,  apply_operator         },  // 74: Return as "="
    { "QUIT", 'Q',        CLEAR,  0,  quit_program           },  // 75: quit
    { "    ", CTRL_L,     KEEP,   0,  redraw_panel           },  // 76: redraw
};
// clang-format on

constexpr bool keys_unique() {
    // Compares each pair once. The raw keys are compared, before normalise_key, so 'x', 'X' and
    // '*' may each have a row although all three are processed as 'x'.
    for (int i = 0; i < BUTTON_COUNT; i++)
        for (int j = i + 1; j < BUTTON_COUNT; j++)
            if (BUTTON_ROWS[i].key == BUTTON_ROWS[j].key) return false;
    return true;
}

constexpr bool faces_coloured() {
    for (int i = 0; i < BUTTON_COUNT; i++) {
        bool has_face = i < FACE_ROWS;
        // Must hold in both directions: a keypad row needs a palette slot from 1 to 12, and a
        // keyboard-only row must not have one, which its 0 satisfies.
        if (has_face != (BUTTON_ROWS[i].palette >= 1 && BUTTON_ROWS[i].palette <= 12)) return false;
        // The terminator must sit at index 4 and not at index 3, so a label such as "7" has to be
        // padded to "7   ".
        if (BUTTON_ROWS[i].label[4] != '\0' || BUTTON_ROWS[i].label[3] == '\0') return false;
    }
    return true;
}

// The row of each key character, or -1; key characters never change at run time.
constexpr std::array<signed char, 256> ROW_OF_KEY = [] {
    std::array<signed char, 256> rows{};
    // The braces above fill the array with 0, which is a valid row (EXCH), so unused keys must be
    // set to -1 explicitly.
    for (signed char& r : rows) r = -1;
    // Running downwards lets the lowest row win if two shared a key. The highest row, 76, fits in
    // a signed char.
    for (int row = BUTTON_COUNT - 1; row >= 0; row--)
        rows[static_cast<unsigned char>(BUTTON_ROWS[row].key)] = static_cast<signed char>(row);
    return rows;
}();

// The array takes its size from its initialiser, so a row added or removed without changing
// BUTTON_COUNT stops the build here.
static_assert(sizeof(BUTTON_ROWS) / sizeof(BUTTON_ROWS[0]) == BUTTON_COUNT, "77 button rows");
static_assert(keys_unique(), "no two rows share a key character");
static_assert(faces_coloured(), "every face has a colour 1..12 and a four-character label");
// toggle_notation relabels and repaints NOTATION_ROW by number, so inserting a row above it would
// otherwise change the wrong key.
static_assert(BUTTON_ROWS[NOTATION_ROW].key == CTRL_N && BUTTON_ROWS[HELP_ROW].key == '?');
// Slot 0 must stay empty because a pending_key of 0 means that no operation is waiting.
static_assert(ROW_OF_KEY['?'] == HELP_ROW && ROW_OF_KEY[CTRL_N] == NOTATION_ROW && ROW_OF_KEY[0] == -1);

}  // namespace

// A writable copy, since labels and palettes change while running. Its keys must stay as they are,
// because ROW_OF_KEY was computed from the constant rows.
std::array<ButtonDef, BUTTON_COUNT> BUTTONS = std::to_array(BUTTON_ROWS);

// Indexed by NumBase, as are the columns of POWERS and the entries of BASE_NAMES.
const int RADIX[4] = {2, 8, 10, 16};
// Sixteen digits and the terminator; indexing by value reverses digit_value, so DIGITS[11] is 'b'.
const char DIGITS[17] = "0123456789abcdef";
// POWERS[k][base] is RADIX[base] to the power k, for k from 0 to 10. parse_display divides the
// k-th digit after the point by it: hexadecimal ".8" gives 8 / 16 = 0.5. Past the tenth digit it
// goes on multiplying by the radix itself.
const double POWERS[11][4] = {
    {1, 1, 1, 1},
    {2, 8, 10, 16},
    {4, 64, 100, 256},
    {8, 512, 1000, 4096},
    {16, 4096, 1e4, 65536},
    {32, 32768, 1e5, 1048576},
    {64, 262144, 1e6, 16777216},
    {128, 2097152, 1e7, 268435456},
    {256, 16777216, 1e8, 4294967296.0},
    {512, 134217728, 1e9, 68719476736.0},
    {1024, 1073741824, 1e10, 1099511627776.0},
};
const char* const BASE_NAMES[4] = {"BIN", "OCT", "DEC", "HEX"};
const char* const NOTATION_NAMES[2] = {"FIX", "SCI"};
// Follows AngleMode, where GRAD is 1 and RAD is 2, not the keypad's order of DEG, RAD, GRAD.
const char* const ANGLE_NAMES[3] = {"DEG", "GRAD", "RAD"};
// The keys handled by two_key_action except '?'. There is no terminator, so this must not be used
// as a string.
const char MENU_KEYS[8] = {'A', '#', CTRL_E, CTRL_F, '<', '>', 'r', 's'};

// The range check keeps lookups such as RADIX[current_base()] inside their four entries.
int current_base() { return calc.base >= BASE_BIN && calc.base <= BASE_HEX ? calc.base : BASE_DEC; }

// Takes no account of the current base, so callers check the limit themselves. Capitals give -1:
// 'B' is the key for binary, not a digit.
int digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The cast keeps the index within 0..255 even for a negative char; only the low eight bits of c
// count.
int find_button(int c) { return ROW_OF_KEY[static_cast<unsigned char>(c)]; }

std::size_t copy_text(char* dst, std::size_t size, const char* src) {
    // Without room for a terminator nothing can be written, and size - 1 below would wrap round to
    // a huge limit.
    if (size == 0) return 0;
    // Stops looking after size - 1 characters, leaving one place for the terminator. With size 5,
    // "FIX " gives 4, and a longer text is cut to 4.
    std::size_t n = src ? strnlen(src, size - 1) : 0;
    // memcpy requires that the copied part of src does not overlap dst.
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}
