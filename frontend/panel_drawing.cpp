// Panel drawing (to be written).
#include "frontend/panel_drawing.h"

DisplayItemSlot ITEM_SLOTS[7];
const int LABEL_X_OFFSET[5] = {5, 9, 14, 16, 5};

void clear_window(int, int) {}
void fill_box(int, int, int, int, int) {}
void draw_line(int, int, int, int) {}
void draw_text(int, int, int, int, int, const char*) {}
void draw_frame(int, int, int, int) {}
void fill_face(int, int, int, int, bool, int) {}
void show_item(int, const char*) {}
void paint_registers() {}
void paint_key(int, int, int, int) {}
void paint_key_press(int, int, int, int) {}
void shade_keys_for_base(int) {}
void paint_panel(bool) {}
void toggle_register_window() {}
void toggle_key_labels() {}
void redraw_panel() {}
