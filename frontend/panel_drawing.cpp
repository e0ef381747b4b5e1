// Panel and register window drawing, straight to the windows through the one graphics context.
#include "frontend/panel_drawing.h"

#include "engine/calc_state.h"
#include "engine/number_format.h"
#include "frontend/selection.h"

#include <cstdio>
#include <cstring>

DisplayItemSlot ITEM_SLOTS[7] = {
    {FONT_SMALL, 10, 27, ""},  {FONT_NORMAL, 0, 15, ""}, {FONT_SMALL, 59, 27, ""},  {FONT_SMALL, 108, 27, ""},
    {FONT_SMALL, 157, 27, ""}, {FONT_SMALL, 206, 27, ""}, {FONT_SMALL, 255, 27, ""},
};
const int LABEL_X_OFFSET[5] = {5, 9, 14, 16, 5};

namespace {

Window window_of(int window) {
    return window == WIN_REGISTERS ? frontend.register_window : frontend.panel_window;
}

void set_colour(int slot) {
    frontend.gc_values.function = GXcopy;
    frontend.gc_values.foreground = slot_pixel(slot);
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground, &frontend.gc_values);
}

bool is_face_row(int row) { return row >= 0 && row < FACE_ROWS; }

int count_spaces(const char* text) {
    int spaces = 0;
    for (const char* p = text; *p != '\0'; p++)
        if (*p == ' ') spaces++;
    return spaces;
}

void paint_label(int row, int column, int face, int look) {
    int e = row * 12 + column * 2 + face;
    if (!is_face_row(e)) return;
    if (BUTTONS[e].palette == PAL_GREY) return;  // a digit the base does not allow: no label
    char text[5];
    key_label_text(e, text);
    int spaces = count_spaces(text);
    if (spaces > 4) spaces = 4;
    int x = column * KEY_PITCH_X + KEYPAD_LEFT + LABEL_X_OFFSET[spaces];
    int y = row * KEY_PITCH_Y + KEYPAD_TOP + (face == FACE_UPPER ? 18 : 40) + (spaces == 3 ? 4 : 0);
    int font = spaces == 3 ? FONT_BIG : FONT_NORMAL;
    int slot;
    if (look == KEY_PRESSED)
        slot = face == FACE_UPPER ? PAL_WHITE : PAL_BLACK;
    else if (frontend.colour_display)
        slot = PAL_BLACK;
    else
        slot = face == FACE_UPPER ? PAL_BLACK : PAL_WHITE;
    draw_text(x, y, WIN_PANEL, font, slot, text);
}

}  // namespace

unsigned long slot_pixel(int slot) {
    if (!frontend.colour_display) return slot == PAL_WHITE ? frontend.white_pixel : frontend.black_pixel;
    if (slot < 0 || slot >= PALETTE_SIZE) return frontend.black_pixel;
    return frontend.palette_pixels[slot];
}

void clear_window(int window, int slot) {
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    Window w = window_of(window);
    XGetGeometry(frontend.connection, w, &root, &x, &y, &width, &height, &border, &depth);
    set_colour(slot);
    XFillRectangle(frontend.connection, w, frontend.gc, 0, 0, width, height);
}

void fill_box(int x, int y, int width, int height, int slot) {
    if (width <= 0 || height <= 0) return;
    set_colour(slot);
    XFillRectangle(frontend.connection, frontend.panel_window, frontend.gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

void draw_line(int x1, int y1, int x2, int y2) {
    set_colour(PAL_BLACK);
    XDrawLine(frontend.connection, frontend.panel_window, frontend.gc, x1, y1, x2, y2);
}

void draw_text(int x, int y, int window, int font, int slot, const char* text) {
    if (font >= FONT_SMALL && font <= FONT_BIG) frontend.current_font = frontend.fonts[font];
    frontend.gc_values.function = GXcopy;
    frontend.gc_values.foreground = slot_pixel(slot);
    frontend.gc_values.font = frontend.current_font->fid;
    XChangeGC(frontend.connection, frontend.gc, GCFunction | GCForeground | GCFont, &frontend.gc_values);
    XDrawString(frontend.connection, window_of(window), frontend.gc, x, y, text,
                static_cast<int>(std::strlen(text)));
}

void draw_frame(int x, int y, int width, int height) {
    draw_line(x, y, x + width, y);
    draw_line(x, y, x, y + height);
    draw_line(x, y + height, x + width, y + height);
    draw_line(x + width, y, x + width, y + height);
}

void fill_face(int x, int y, int width, int height, bool framed, int slot) {
    if (!framed) {
        fill_box(x, y, width, height, slot);
        return;
    }
    fill_box(x, y, width, height, PAL_WHITE);
    fill_box(x + 1, y + 1, width - 2, height - 2, slot);
}

void key_label_text(int row, char (&text)[5]) {
    if (row < 0 || row >= BUTTON_COUNT) {
        copy_text(text, "    ");
        return;
    }
    if (calc.key_labels_shown == 0) {
        copy_text(text, BUTTONS[row].label);
        return;
    }
    int c = BUTTONS[row].key;
    if ((c >= 3 && c <= 7) || c == 14 || (c >= 18 && c <= 20))
        std::snprintf(text, sizeof text, "^%c  ", c + 96);
    else if (c == CTRL_H)
        copy_text(text, "bsp ");
    else if (c == KEY_DEL)
        copy_text(text, "del ");
    else
        std::snprintf(text, sizeof text, "%c   ", c);
}

void show_item(int item, const char* text) {
    if (item < 0 || item >= ITEM_COUNT) return;
    DisplayItemSlot& slot = ITEM_SLOTS[item];
    // What fits in the slot is what is drawn, so that the next erase meets exactly these glyphs.
    char shown[ITEM_TEXT_SIZE];
    copy_text(shown, text != nullptr ? text : "");
    int old_x = slot.x, new_x = slot.x;
    if (item == ITEM_DISPLAY) {
        old_x = (32 - static_cast<int>(std::strlen(slot.text))) * frontend.display_char_width + 105;
        new_x = (32 - static_cast<int>(std::strlen(shown))) * frontend.display_char_width + 105;
    }
    // A copied display stays inverted until its text changes.
    bool keep_highlight = false;
    if (item == ITEM_DISPLAY && display_highlighted()) {
        keep_highlight = std::strcmp(shown, slot.text) == 0;
        draw_display_highlight(false);
    }
    draw_text(old_x, slot.y, WIN_PANEL, slot.font, PAL_WHITE, slot.text);
    draw_text(new_x, slot.y, WIN_PANEL, slot.font, PAL_BLACK, shown);
    copy_text(slot.text, shown);
    if (keep_highlight) draw_display_highlight(true);
}

void paint_key(int row, int column, int face, int look) {
    int e = row * 12 + column * 2 + face;
    if (row < 0 || row >= KEYPAD_ROWS || column < 0 || column >= KEYPAD_COLUMNS || !is_face_row(e)) return;
    int left = column * KEY_PITCH_X, top = row * KEY_PITCH_Y;
    if (face == FACE_UPPER) {
        draw_frame(left + 10, top + 40, 44, 52);
        fill_face(left + 11, top + 41, 42, 50, true, frontend.colour_display ? BUTTONS[e].palette : PAL_WHITE);
    } else {
        draw_frame(left + 15, top + 66, 34, 21);
        fill_face(left + 16, top + 67, 32, 19, true, frontend.colour_display ? BUTTONS[e].palette : PAL_BLACK);
    }
    paint_label(row, column, face, look);
}

void paint_key_press(int row, int column, int face, int look) {
    if (calc.key_mode == '?') return;  // the panel shows a help text, not the keypad
    int e = row * 12 + column * 2 + face;
    if (row < 0 || row >= KEYPAD_ROWS || column < 0 || column >= KEYPAD_COLUMNS || !is_face_row(e)) return;
    int slot;
    if (look == KEY_PRESSED)
        slot = face == FACE_UPPER ? PAL_BLACK : PAL_WHITE;
    else if (frontend.colour_display)
        slot = BUTTONS[e].palette;
    else
        slot = face == FACE_UPPER ? PAL_WHITE : PAL_BLACK;
    int left = column * KEY_PITCH_X, top = row * KEY_PITCH_Y;
    if (face == FACE_UPPER)
        fill_face(left + 16, top + 45, 32, 19, false, slot);
    else
        fill_face(left + 16, top + 67, 32, 19, true, slot);
    paint_label(row, column, face, look);
}

void shade_keys_for_base(int base) {
    if (base < BASE_BIN || base > BASE_HEX) return;
    for (int i = 0; i < 16; i++) {
        int e = find_button(DIGITS[i]);
        if (e < 0) continue;
        if (i < RADIX[base])
            BUTTONS[e].palette = i <= 9 ? PAL_DEC_DIGIT : PAL_HEX_DIGIT;
        else
            BUTTONS[e].palette = PAL_GREY;
        paint_key(e / 12, (e % 12) / 2, e % 2, KEY_NORMAL);
    }
}

void paint_panel(bool toggle_labels) {
    if (toggle_labels) calc.key_labels_shown = !calc.key_labels_shown;
    clear_window(WIN_PANEL, frontend.colour_display ? PAL_GREY : PAL_WHITE);
    if (frontend.colour_display) fill_box(0, 0, PANEL_WIDTH, DISPLAY_STRIP_HEIGHT, PAL_WHITE);
    draw_line(0, DISPLAY_STRIP_HEIGHT, PANEL_WIDTH, DISPLAY_STRIP_HEIGHT);
    for (int r = 0; r < KEYPAD_ROWS; r++)
        for (int c = 0; c < KEYPAD_COLUMNS; c++) {
            paint_key(r, c, FACE_UPPER, KEY_NORMAL);
            paint_key(r, c, FACE_LOWER, KEY_NORMAL);
        }
    show_item(ITEM_BASE, BASE_NAMES[calc.base & 3]);
    show_item(ITEM_DISPLAY, calc.display);
    show_item(ITEM_NOTATION, NOTATION_NAMES[calc.notation & 1]);
    char op[ITEM_TEXT_SIZE];
    copy_text(op, ITEM_SLOTS[ITEM_OP].text);
    show_item(ITEM_OP, op);
    show_item(ITEM_ANGLE, ANGLE_NAMES[calc.angle >= ANGLE_DEG && calc.angle <= ANGLE_RAD ? calc.angle : ANGLE_DEG]);
    show_item(ITEM_HYP, calc.hyp ? "HYP " : "    ");
    show_item(ITEM_INV, calc.inv ? "INV " : "    ");
    paint_registers();
}

void paint_registers() {
    if (calc.registers_shown == 0) return;
    // Formatting a register must not disturb a number being typed.
    int new_entry = calc.new_entry, point_typed = calc.point_typed, exponent_entry = calc.exponent_entry;
    clear_window(WIN_REGISTERS, PAL_WHITE);
    draw_text(15, 20, WIN_REGISTERS, FONT_NORMAL, PAL_BLACK, "Memory Registers");
    for (int i = 0; i < REGISTER_COUNT; i++) {
        char line[TEXT_SIZE + 8];
        std::snprintf(line, sizeof line, "%1d   %s", i, format_value(calc.registers[i]));
        draw_text(15, 40 + 15 * i, WIN_REGISTERS, FONT_NORMAL, PAL_BLACK, line);
    }
    calc.new_entry = new_entry;
    calc.point_typed = point_typed;
    calc.exponent_entry = exponent_entry;
}

void toggle_register_window() {
    calc.registers_shown = !calc.registers_shown;
    if (calc.registers_shown)
        XMapWindow(frontend.connection, frontend.register_window);
    else
        XUnmapWindow(frontend.connection, frontend.register_window);
}

void toggle_key_labels() { paint_panel(true); }
void redraw_panel() { paint_panel(false); }
