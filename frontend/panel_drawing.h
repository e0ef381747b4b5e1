// Drawing of the panel and the register window: items, key faces, pressed look, shading; no event handling.
#pragma once

#include "frontend/display_setup.h"

constexpr int PAL_WHITE = 0, PAL_HEX_DIGIT = 8, PAL_DEC_DIGIT = 9, PAL_GREY = 10, PAL_BLACK = 13;

struct DisplayItemSlot {
    int font;       // FontSel
    int x;          // left edge (the display's is computed from its text)
    int y;          // text baseline
    char text[60];  // the text last shown
};

extern DisplayItemSlot ITEM_SLOTS[7];
extern const int LABEL_X_OFFSET[5];

void clear_window(int window, int slot);
void fill_box(int x, int y, int width, int height, int slot);
void draw_line(int x1, int y1, int x2, int y2);
void draw_text(int x, int y, int window, int font, int slot, const char* text);
void draw_frame(int x, int y, int width, int height);
void fill_face(int x, int y, int width, int height, bool framed, int slot);

void paint_key_press(int row, int column, int face, int look);
void paint_panel(bool toggle_labels);
