// The paper tape's lines as a printing calculator prints them, made in the modes in force and handed to tape_line; keeps no lines itself.
#pragma once

// Lines are made only while this is set (the front end sets it once the tape is first shown), so that
// a calculator without a tape formats nothing more per key than it always has.
extern bool tape_recording;

// What the lines read, numbers in the base, notation and accuracy of the moment:
//   "12.00 +"             an entered number and the binary operator that follows it (+ - x / % y^x AND
//                         OR XOR XNOR)
//   "3.00 = 15.00"        the last operand and the result of "=", as the display then shows it
//   "15.00 + 3.00 = 18.00"  a repeated "=": the kept operation written out
//   "SQRT 2.00 = 1.41"    a function, its argument and its result ("INV SIN 0.50 = 30.00"); a shift
//                         "8.00 < 3 = 64.00"
//   "STO+ 1 = 17.00"      a store (what the register now holds), "RCL 1 = 17.00", "EXCH 1 = 5.00",
//                         "CON 3 = 3.14" (the value now shown)
//   "CLEAR"               clr
//   "add: OVERFLOW error" an error, as the display shows it; a result that is an error is shown on its
//                         own line in its place ("SQRT -1.00 = Error" keeps its error on the line)

// apply_operator's line, after the display shows the new result: `left` and `operand` the operands
// the pending operator `op` worked on, `key` the operator pressed, `repeated` for a repeated "=".
void tape_operation(char key, char op, bool repeated, double left, double operand);
// The function of current_key applied to `argument`, after the display shows its result; named by its
// face, INV and HYP before a trigonometric one.
void tape_function(double argument);
// A shift of `argument` by `count` (0..9), `direction` '<' or '>', after the display shows the word.
void tape_shift(char direction, int count, double argument);
// A store, recall, exchange or constant: `name` ("STO", "STO+", "RCL"...), the register and the number.
void tape_register(const char* name, int number, double value);
// clr.
void tape_clear();
// After every press the lock does not refuse: an error that came with it, and has no line yet, gets one.
void tape_after_press();
