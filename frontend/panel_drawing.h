// Drawing of the panel and the register window: items, key faces, pressed look, shading; no event handling.
#pragma once

#include "frontend/display_setup.h"

constexpr int PAL_WHITE = 0, PAL_HEX_DIGIT = 8, PAL_DEC_DIGIT = 9, PAL_GREY = 10, PAL_BLACK = 13;

constexpr int ITEM_TEXT_SIZE = 60;  // 59 characters and a terminator

struct DisplayItemSlot {
    int font;                   // FontSel
    int x;                      // left edge (the display's is computed from its text)
    int y;                      // text baseline
    char text[ITEM_TEXT_SIZE];  // the text last shown
};

extern DisplayItemSlot ITEM_SLOTS[7];
extern const int LABEL_X_OFFSET[5];

// Keypad geometry: key (r, c) has its outer rectangle at (KEYPAD_LEFT + KEY_PITCH_X c, KEYPAD_TOP + KEY_PITCH_Y r).
constexpr int KEYPAD_LEFT = 10, KEYPAD_TOP = 40, KEY_PITCH_X = 49, KEY_PITCH_Y = 57;
constexpr int KEY_WIDTH = 44, KEY_HEIGHT = 52;
constexpr int KEYPAD_ROWS = 6, KEYPAD_COLUMNS = 6;
constexpr int DISPLAY_STRIP_HEIGHT = 30;

// The pixel a palette slot draws with on this screen.
unsigned long slot_pixel(int slot);

void clear_window(int window, int slot);
void fill_box(int x, int y, int width, int height, int slot);
void draw_line(int x1, int y1, int x2, int y2);
void draw_text(int x, int y, int window, int font, int slot, const char* text);
void draw_frame(int x, int y, int width, int height);
void fill_face(int x, int y, int width, int height, bool framed, int slot);

// The four-character text a face shows: its label, or its key character while KEYS is on.
void key_label_text(int row, char (&text)[5]);

void paint_key_press(int row, int column, int face, int look);
void paint_panel(bool toggle_labels);
