// Panel and register window drawing: what each part of the panel shows, at the places the layout gives.
#include "frontend/panel_drawing.h"

#include "engine/calc_state.h"
#include "engine/number_format.h"
#include "frontend/digit_groups.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/preferences.h"
#include "frontend/wm_properties.h"

#include <cstdio>
#include <cstring>
#include <iterator>

DisplayItemSlot ITEM_SLOTS[] = {
    // font        text  item
    {FONT_SMALL,   ""},  // ITEM_BASE
    {FONT_DISPLAY, ""},  // ITEM_DISPLAY
    {FONT_SMALL,   ""},  // ITEM_ANGLE
    {FONT_SMALL,   ""},  // ITEM_NOTATION
    {FONT_SMALL,   ""},  // ITEM_HYP
    {FONT_SMALL,   ""},  // ITEM_INV
    {FONT_SMALL,   ""},  // ITEM_OP
};
static_assert(std::size(ITEM_SLOTS) == ITEM_COUNT, "one slot per DisplayItem");

namespace {

bool highlighted;  // the display is drawn inverted after a copy
int display_base = BASE_DEC;  // the base the display's text was drawn in (its digit groups)

Window panel() { return frontend.panel_window; }

bool is_face_row(int row) { return row >= 0 && row < FACE_ROWS; }

// The face's BUTTONS row, or -1 when (key_row, column, face) names no keypad face.
int face_row(int key_row, int column, int face) {
    if (key_row < 0 || key_row >= KEYPAD_ROWS || column < 0 || column >= KEYPAD_COLUMNS) return -1;
    int row = row_of(key_row, column, face);
    return is_face_row(row) ? row : -1;
}

int count_spaces(const char* text) {
    int spaces = 0;
    for (const char* p = text; *p != '\0'; p++)
        if (*p == ' ') spaces++;
    return spaces;
}

// Where an item's text starts. The number ends at the same place whatever its characters: with the
// bitmap fonts by their count, the font's being all one width; with measured text by its width.
Point item_place(int item, const char* text, int base = display_base) {
    int length = static_cast<int>(std::strlen(text));
    if (item != ITEM_DISPLAY) return item_origin(item, length);
    // Digit groups widen the number to the left: it still ends where it would without them.
    const int gaps = digit_group_width(text, base);
    if (!text_is_measured()) return {item_origin(item, length).x - gaps, item_origin(item, length).y};
    return display_origin_for_width(text_width(FONT_DISPLAY, text, length) + gaps);
}

// The display's number goes through its digit groups; the other items are plain texts.
void draw_item_text(int item, Point at, int font, int slot, const char* text, int base, bool erase) {
    if (item == ITEM_DISPLAY) draw_number_text(panel(), at.x, at.y, font, slot, text, base, erase);
    else if (erase) erase_text(panel(), at.x, at.y, font, slot, text);
    else draw_text(panel(), at.x, at.y, font, slot, text);
}

void fill(Rect r, int slot) { fill_rect(panel(), r.x, r.y, r.width, r.height, slot); }

void draw_frame(Rect r) {
    const int right = r.x + r.width, bottom = r.y + r.height;
    draw_line(panel(), r.x, r.y, right, r.y, PAL_BLACK);
    draw_line(panel(), r.x, r.y, r.x, bottom, PAL_BLACK);
    draw_line(panel(), r.x, bottom, right, bottom, PAL_BLACK);
    draw_line(panel(), right, r.y, right, bottom, PAL_BLACK);
}

// A fill with a white edge one pixel wide inside it.
void fill_edged(Rect r, int slot) {
    fill(r, PAL_WHITE);
    fill(inside(r), slot);
}

void paint_label(int key_row, int column, int face, int look) {
    int row = face_row(key_row, column, face);
    if (row < 0) return;
    if (BUTTONS[row].palette == PAL_GREY) return;  // a digit the base does not allow: no label
    char text[5];
    key_label_text(row, text);
    int spaces = count_spaces(text);
    Point at = label_origin(key_row, column, face, spaces);
    int font = spaces == 3 ? FONT_BIG : FONT_NORMAL;
    if (text_is_measured()) {
        // The outline fonts are wider than the bitmap ones: an offset from the key's left would push
        // the longer labels off their face, so the label, without its trailing blanks, is centred on
        // the key, whose two faces share one middle.
        int length = static_cast<int>(std::strlen(text));
        while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
        at.x = key_centre_x(key_row, column) - text_width(font, text, length) / 2;
    }
    int slot;
    if (look == KEY_PRESSED)
        slot = face == FACE_UPPER ? PAL_WHITE : PAL_BLACK;
    else if (frontend.colour_display)
        slot = PAL_BLACK;
    else
        slot = face == FACE_UPPER ? PAL_BLACK : PAL_WHITE;
    draw_text(panel(), at.x, at.y, font, slot, text);
}

}  // namespace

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
    if (item == ITEM_DISPLAY) with_separator(shown);
    Point old_at = item_place(item, slot.text);
    const int base = current_base();
    Point new_at = item_place(item, shown, base);
    // A copied display stays inverted until its text changes.
    bool keep_highlight = false;
    if (item == ITEM_DISPLAY && display_highlighted()) {
        keep_highlight = std::strcmp(shown, slot.text) == 0;
        draw_display_highlight(false);
    }
    draw_item_text(item, old_at, slot.font, PAL_WHITE, slot.text, display_base, true);
    draw_item_text(item, new_at, slot.font, PAL_BLACK, shown, base, false);
    copy_text(slot.text, shown);
    if (item == ITEM_DISPLAY) display_base = base;
    if (keep_highlight) draw_display_highlight(true);
}

void paint_key(int key_row, int column, int face, int look) {
    int row = face_row(key_row, column, face);
    if (row < 0) return;
    draw_frame(face_frame(key_row, column, face));
    int slot = frontend.colour_display ? BUTTONS[row].palette : face == FACE_UPPER ? PAL_WHITE : PAL_BLACK;
    fill_edged(face_fill(key_row, column, face), slot);
    paint_label(key_row, column, face, look);
}

void paint_key_press(int key_row, int column, int face, int look) {
    if (help_shown()) return;  // the panel shows a help text, not the keypad
    int row = face_row(key_row, column, face);
    if (row < 0) return;
    int slot;
    if (look == KEY_PRESSED)
        slot = face == FACE_UPPER ? PAL_BLACK : PAL_WHITE;
    else if (frontend.colour_display)
        slot = BUTTONS[row].palette;
    else
        slot = face == FACE_UPPER ? PAL_WHITE : PAL_BLACK;
    Rect box = pressed_box(key_row, column, face);
    if (face == FACE_UPPER)
        fill(box, slot);
    else
        fill_edged(box, slot);
    paint_label(key_row, column, face, look);
}

void shade_keys_for_base(int base) {
    if (base < BASE_BIN || base > BASE_HEX) return;
    for (int i = 0; i < 16; i++) {
        int row = find_button(DIGITS[i]);
        if (row < 0) continue;
        if (i < RADIX[base])
            BUTTONS[row].palette = i <= 9 ? PAL_DEC_DIGIT : PAL_HEX_DIGIT;
        else
            BUTTONS[row].palette = PAL_GREY;
        KeyPosition key = position_of(row);
        paint_key(key.key_row, key.column, key.face, KEY_NORMAL);
    }
}

void paint_panel(bool toggle_labels) {
    if (toggle_labels) calc.key_labels_shown = !calc.key_labels_shown;
    clear_window(panel(), frontend.colour_display ? PAL_GREY : PAL_WHITE);
    Rect strip = display_strip();
    if (frontend.colour_display) fill(strip, PAL_WHITE);
    draw_line(panel(), strip.x, strip.y + strip.height, strip.x + strip.width, strip.y + strip.height, PAL_BLACK);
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

// Each register is written by the pure formatter, so painting the registers leaves the number being
// typed as it is (its digits, point and exponent go on where they were). A register that cannot be
// shown still puts the calculator in the error state, as meeting such a value anywhere does.
void paint_registers() {
    if (calc.registers_shown == 0 || frontend.register_window == None) return;
    Window registers = frontend.register_window;
    clear_window(registers, PAL_WHITE);
    Point title = register_title_origin();
    draw_text(registers, title.x, title.y, FONT_NORMAL, PAL_BLACK, "Memory Registers");
    for (int i = 0; i < REGISTER_COUNT; i++) {
        char text[TEXT_SIZE];
        value_to_text(text, TEXT_SIZE, calc.registers[i], calc.base, calc.notation, calc.accuracy);
        if (!can_show(calc.registers[i])) report_unshowable_value();
        with_separator(text);
        char line[TEXT_SIZE + 8];
        std::snprintf(line, sizeof line, "%1d   %s", i, text);
        Point at = register_line_origin(i);
        draw_text(registers, at.x, at.y, FONT_NORMAL, PAL_BLACK, line);
    }
}

void toggle_register_window() {
    calc.registers_shown = !calc.registers_shown;
    if (frontend.register_window == None) {  // another client destroyed it
        create_register_window();
        set_register_properties();
    }
    if (calc.registers_shown) {
        place_register_window();
        XMapWindow(frontend.connection, frontend.register_window);
    } else {
        // A plain unmap is lost when it reaches the server before a window manager has mapped the
        // window; withdrawing also tells the window manager.
        XWithdrawWindow(frontend.connection, frontend.register_window, frontend.screen);
    }
}

void toggle_key_labels() { paint_panel(true); }
void redraw_panel() { paint_panel(false); }

bool display_highlighted() { return highlighted; }

void draw_display_highlight(bool on) {
    highlighted = on;
    // Over a help text nothing of the mark is drawn; leaving help repaints the display with it or without.
    if (help_shown()) return;
    const DisplayItemSlot& slot = ITEM_SLOTS[ITEM_DISPLAY];
    int length = static_cast<int>(std::strlen(slot.text));
    if (length == 0) return;
    FontExtents extents = font_extents(FONT_DISPLAY);
    Point at = item_place(ITEM_DISPLAY, slot.text);
    const int gaps = digit_group_width(slot.text, display_base);
    if (!text_is_measured() && gaps == 0)
        fill(display_highlight_box(length, extents.ascent, extents.descent), on ? PAL_BLACK : PAL_WHITE);
    else
        fill(display_highlight_box_at(at, text_width(FONT_DISPLAY, slot.text, length) + gaps, extents.ascent,
                                      extents.descent),
             on ? PAL_BLACK : PAL_WHITE);
    draw_number_text(panel(), at.x, at.y, slot.font, on ? PAL_WHITE : PAL_BLACK, slot.text, display_base, false);
}
