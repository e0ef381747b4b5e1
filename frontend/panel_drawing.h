// Drawing of the panel and the register window: items, key faces, pressed look, shading, the copy mark;
// positions from frontend/layout.h, pixels through frontend/drawing.h; no event handling.
#pragma once

#include "engine/calc_state.h"

constexpr int ITEM_TEXT_SIZE = 60;  // 59 characters and a terminator

struct DisplayItemSlot {
    int font;                   // FontSel
    char text[ITEM_TEXT_SIZE];  // the text last shown
};

extern DisplayItemSlot ITEM_SLOTS[ITEM_COUNT];  // by DisplayItem

// The four-character text a face shows: its label, or its key character while KEYS is on.
void key_label_text(int row, char (&text)[5]);

void paint_key_press(int key_row, int column, int face, int look);
void paint_panel(bool toggle_labels);

// The display text is drawn inverted after a copy, until it next changes (the copy mark).
bool display_highlighted();
void draw_display_highlight(bool on);
