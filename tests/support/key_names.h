// Names for the key characters that have no printable one, and the one speller of key strings for
// naming a failing row; it presses nothing.
#pragma once

#include "engine/calc_state.h"

#include <string>

// For building key strings by concatenation of literals.
#define K_SIN "\x13"
#define K_COS "\x03"
#define K_TAN "\x14"
#define K_DEG "\x04"
#define K_GRAD "\x07"
#define K_RAD "\x12"
#define K_SCI "\x0e"
#define K_CLR "\x7f"

// The same keys, and the others without a printable character, as strings.
inline const std::string CLR(1, static_cast<char>(KEY_DEL));
inline const std::string BSP(1, static_cast<char>(CTRL_H));
inline const std::string SCI(1, static_cast<char>(CTRL_N));
inline const std::string EXCH(1, static_cast<char>(CTRL_E));
inline const std::string FUN(1, static_cast<char>(CTRL_F));

// The keys with every control character spelt out in angle brackets, such as "1E2<clr>5C".
std::string spelt(const std::string& keys);
