// Points of the keypad at scale 1, from the layout's constants, for tests that click keys or read
// their pixels; it reads and sends nothing.
#pragma once

#include "frontend/layout.h"

// A point `dx` right of the left edge of the keys in `column`, and `dy` below the top of the keys
// in `key_row`.
constexpr int key_x(int column, int dx) { return KEYPAD_LEFT + KEY_PITCH_X * column + dx; }
constexpr int key_y(int key_row, int dy) { return KEYPAD_TOP + KEY_PITCH_Y * key_row + dy; }

// The centre of the face of BUTTONS row `row`: the upper face is the top half of its key, the lower
// face the bottom half.
constexpr Point face_centre(int row) {
    const KeyPosition key = position_of(row);
    return {key_x(key.column, KEY_WIDTH / 2),
            key_y(key.key_row, key.face == FACE_UPPER ? KEY_HEIGHT / 4 : KEY_HEIGHT * 3 / 4)};
}
static_assert(face_centre(row_of(0, 0, FACE_UPPER)).x == 32 && face_centre(row_of(0, 0, FACE_UPPER)).y == 53);
static_assert(face_centre(row_of(5, 2, FACE_LOWER)).x == 130 && face_centre(row_of(5, 2, FACE_LOWER)).y == 364);
