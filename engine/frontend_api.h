// The calls made upward: the engine's into the window front end and the help display, the front end's into the help display; the engine draws nothing itself.
#pragma once

enum PointerKind { POINTER_HELP = 0, POINTER_NORMAL = 1 };
enum KeyFace { FACE_UPPER = 0, FACE_LOWER = 1 };
enum KeyLook { KEY_NORMAL = 0, KEY_PRESSED = 1 };

// Redraw one display item of the panel with a new text (DisplayItem).
void show_item(int item, const char* text);
// Redraw the register window when it is shown.
void paint_registers();
// Redraw one key face (KeyFace, KeyLook).
void paint_key(int key_row, int column, int face, int look);
// Recolour the digit keys for a base (NumBase) and repaint them.
void shade_keys_for_base(int base);
// Choose the panel's pointer (PointerKind).
void select_pointer(int kind);

// One line of the paper tape (engine/tape.h says what each kind of line reads): `text` is at most
// TAPE_LINE_SIZE - 1 characters; the number on it, as shown, is the `number_length` characters from
// `number_start` (a length of 0 for a line without a number: a clear or an error). The engine makes
// lines only while tape_recording is set.
enum TapeLineKind { TAPE_OPERAND = 0, TAPE_RESULT = 1, TAPE_FUNCTION = 2, TAPE_REGISTER = 3, TAPE_CLEAR = 4,
                    TAPE_ERROR = 5 };
constexpr int TAPE_LINE_SIZE = 128;
void tape_line(const char* text, int number_start, int number_length, int kind);

// Front-end actions named by button rows.
void quit_program();            // QUIT
void iconify_panel();           // OFF
void toggle_register_window();  // MEM
void toggle_key_labels();       // KEYS
void redraw_panel();            // Ctrl-L

// The second-key operation of "?": show the help of current_key over the panel, and dismiss the help
// shown (the keypad back, the normal pointer). The engine keeps the key mode.
void show_help();
void dismiss_help();
// Draws the help text shown again, as show_help drew it (the file read afresh), when the panel was
// exposed while it is shown; changes nothing else, and draws nothing when no help text is shown.
void repaint_help();
