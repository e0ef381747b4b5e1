// The calculator's one state record, the button table and the shared constant tables; no drawing and no X.
#pragma once

#include <array>
#include <cstddef>

// Small enums, stored as ints and used directly as table indexes.
enum NumBase { BASE_BIN = 0, BASE_OCT = 1, BASE_DEC = 2, BASE_HEX = 3 };
enum AngleMode { ANGLE_DEG = 0, ANGLE_GRAD = 1, ANGLE_RAD = 2 };
enum Notation { NOTATION_FIX = 0, NOTATION_SCI = 1 };
enum OpIndicator {
    OPIND_SHOW = 0,   // show the row's label in the operation item
    OPIND_CLEAR = 1,  // empty the operation item
    OPIND_KEEP = 2    // leave the operation item alone
};
enum DisplayItem {
    ITEM_BASE = 0,      // base name
    ITEM_DISPLAY = 1,   // the number
    ITEM_ANGLE = 2,     // angle unit
    ITEM_NOTATION = 3,  // FIX or SCI
    ITEM_HYP = 4,       // "HYP " or four blanks
    ITEM_INV = 5,       // "INV " or four blanks
    ITEM_OP = 6         // current operation, or "CLR" after an error
};
constexpr int ITEM_COUNT = 7;

constexpr int TEXT_SIZE = 256;  // every text field: 255 characters and a terminator
constexpr int REGISTER_COUNT = 10;
constexpr int BUTTON_COUNT = 77;  // 72 key faces and 5 keyboard-only rows
constexpr int FACE_ROWS = 72;     // rows 0..71 are keypad faces

// Control characters that key rows use.
constexpr int CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, CTRL_F = 6, CTRL_G = 7, CTRL_H = 8, CTRL_L = 12,
              CTRL_M = 13, CTRL_N = 14, CTRL_R = 18, CTRL_S = 19, CTRL_T = 20, KEY_DEL = 127;

struct CalcState {
    char display[TEXT_SIZE];      // the number display's text, the master copy during entry
    double value;                 // the current value: the number being typed or the last shown
    double result;                // running result, left operand of pending_operator
    double last_operand;          // right operand kept for a repeated "="
    char pending_operator;        // binary operator waiting for its right operand; '?' none
    char previous_key;            // key of the previous apply_operator call
    int base;                     // NumBase of entry and display
    int angle;                    // AngleMode of the trigonometric keys
    int notation;                 // Notation of the display
    int accuracy;                 // digits after the point, 0..9
    int hyp;                      // HYP is on
    int inv;                      // INV is on
    int error;                    // 0 or the code of the failing operation: the error lock
    char current_key;             // key character being processed, after normalisation
    int pending_key;              // key of a two-key operation awaiting its second key, 0 none
    int key_mode;                 // '=' normal, '?' help shown, '+','-','x','/' store prefix, 0 after a store
    int new_entry;                // the next digit or point starts a new number
    int point_typed;              // the entry already has its point
    int exponent_entry;           // EXP was pressed and the exponent is being typed
    int number_typed;             // a digit or EXP was typed since the last binary operation
    int exponent_sign;            // index in display of the exponent's sign character
    double registers[REGISTER_COUNT];                    // memory registers 0..9
    double constants[REGISTER_COUNT];                    // constants 0..9
    char constant_descriptions[REGISTER_COUNT][TEXT_SIZE];  // labels of the constants
    char function_keys[REGISTER_COUNT][TEXT_SIZE];       // key characters of user functions
    char function_descriptions[REGISTER_COUNT][TEXT_SIZE];  // labels of the user functions
    double trig_results[3];       // last trigonometric result in each AngleMode
    int registers_shown;          // the register window is mapped
    int key_labels_shown;         // key faces show key characters instead of labels
    int help_count;               // 0 no help file; 1 found, nothing dismissed; counts dismissals
    int function_depth;           // FUN operations now running, one inside the other
    int replays_left;             // key characters the outermost FUN may still replay
};

extern CalcState calc;

using Action = void (*)();

struct ButtonDef {
    char label[5];  // what the face shows: four characters padded with blanks
    int key;        // key character; typing it presses the row
    int opind;      // OpIndicator
    int palette;    // palette slot of the face, 0 = no face
    Action action;  // what the row does, reading current_key
};

// The 77 rows; the label of the notation row and the palette of the digit rows change at run time.
extern std::array<ButtonDef, BUTTON_COUNT> BUTTONS;

constexpr int NOTATION_ROW = 10;  // the SCI/FIX face
constexpr int HELP_ROW = 63;      // the "?" face

// "row" is always a row of BUTTONS; a key's place on the keypad is its key_row and column, and a
// face its upper or lower half (KeyFace). Rows 0..71 are the faces in keypad order, two per key;
// the keyboard-only rows follow as key_row KEYBOARD_ROW.
constexpr int KEYPAD_ROWS = 6, KEYPAD_COLUMNS = 6, FACES_PER_KEY = 2;
constexpr int KEYBOARD_ROW = KEYPAD_ROWS;  // key_row of the keyboard-only rows of BUTTONS

struct KeyPosition {
    int key_row;  // 0..5 on the keypad, KEYBOARD_ROW past it
    int column;   // 0..5
    int face;     // KeyFace
};

// The BUTTONS row of a face, and the other way round.
constexpr int row_of(int key_row, int column, int face) {
    return (key_row * KEYPAD_COLUMNS + column) * FACES_PER_KEY + face;
}
constexpr KeyPosition position_of(int row) {
    return {row / (KEYPAD_COLUMNS * FACES_PER_KEY), row % (KEYPAD_COLUMNS * FACES_PER_KEY) / FACES_PER_KEY,
            row % FACES_PER_KEY};
}
static_assert(row_of(KEYPAD_ROWS - 1, KEYPAD_COLUMNS - 1, 1) == FACE_ROWS - 1);
static_assert(position_of(HELP_ROW).key_row == 5 && position_of(HELP_ROW).column == 1 &&
              position_of(HELP_ROW).face == 1);
static_assert(row_of(position_of(NOTATION_ROW).key_row, position_of(NOTATION_ROW).column,
                     position_of(NOTATION_ROW).face) == NOTATION_ROW);

extern const int RADIX[4];
extern const char DIGITS[17];
extern const double POWERS[11][4];
extern const char* const BASE_NAMES[4];
extern const char* const NOTATION_NAMES[2];
extern const char* const ANGLE_NAMES[3];
extern const char MENU_KEYS[8];

// A help text covers the panel: "?" has had its second key and waits for the next key or click.
inline bool help_shown() { return calc.key_mode == '?'; }
// The base of entry and display, read as decimal when calc.base holds no NumBase.
int current_base();

// Value of one digit character: '0'-'9' give 0-9, 'a'-'f' give 10-15, anything else -1.
int digit_value(int c);
// First row whose key character is c, or -1.
int find_button(int c);

// The one bounded copy: at most size-1 characters of src, always terminated; returns the length copied.
std::size_t copy_text(char* dst, std::size_t size, const char* src);
template <std::size_t N>
std::size_t copy_text(char (&dst)[N], const char* src) {
    return copy_text(dst, N, src);
}
