// The geometry of the panel, the register window, the help text and the digit menu, in layout units
// turned into pixels by scaled().
#include "frontend/layout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iterator>

int panel_scale = 1;

namespace {

// Item origins: the number's x is worked out from its length (display_text_x), the others are fixed.
struct ItemOrigin {
    int x, y;  // layout units
};
constexpr ItemOrigin ITEM_ORIGINS[] = {
    // x    y         item
    {10, 27},     // ITEM_BASE
    {0, 15},      // ITEM_DISPLAY: right-aligned, see below
    {59, 27},     // ITEM_ANGLE
    {108, 27},    // ITEM_NOTATION
    {157, 27},    // ITEM_HYP
    {206, 27},    // ITEM_INV
    {255, 27},    // ITEM_OP
};
static_assert(std::size(ITEM_ORIGINS) == ITEM_COUNT, "one origin per DisplayItem");

// The number is right-aligned as a text of 32 characters DISPLAY_CHAR_WIDTH wide would be at DISPLAY_LEFT.
constexpr int DISPLAY_CHAR_WIDTH = 6, DISPLAY_FIELD = 32, DISPLAY_LEFT = 105;
// The inverted box of a copy reaches this far beyond the text on each side.
constexpr int HIGHLIGHT_MARGIN_X = 2, HIGHLIGHT_MARGIN_Y = 1;

// Key faces, relative to the key's pitch cell (KEY_PITCH_X column, KEY_PITCH_Y key_row).
//                         x   y   width height
constexpr Rect UPPER_FRAME{10, 40, 44, 52};
constexpr Rect LOWER_FRAME{15, 66, 34, 21};
constexpr Rect UPPER_PRESSED{16, 45, 32, 19};
constexpr Rect LOWER_PRESSED{16, 67, 32, 19};
// Label baselines relative to the key's top-left corner, and the x offset by the label's blanks.
constexpr int UPPER_LABEL_Y = 18, LOWER_LABEL_Y = 40, BIG_LABEL_DROP = 4;
constexpr int LABEL_X_OFFSET[5] = {5, 9, 14, 16, 5};

// Register window texts: the title, then one line per register.
constexpr int REGISTER_TEXT_X = 15, REGISTER_TITLE_Y = 20, REGISTER_FIRST_Y = 40, REGISTER_LINE_STEP = 15;

// The paper tape: its window below the panel, as wide, one line per step from the top.
constexpr int TAPE_WINDOW_HEIGHT = 200, TAPE_GAP = 15, TAPE_TEXT_X = 10, TAPE_FIRST_Y = 16, TAPE_LINE_STEP = 15,
              TAPE_LINE_ASCENT = 12;

// Help texts: lines from the top, the prompt a gap below the last one.
constexpr int HELP_TEXT_X = 5, HELP_FIRST_Y = 15, HELP_LINE_STEP = 15, HELP_MISSING_FILE_Y = 20,
              HELP_PROMPT_GAP = 25, HELP_OVERHANG = 100;

// The digit menu.
constexpr int MENU_PAD = 6;        // left of the texts, and above and below each row's text together
constexpr int MENU_MIN_WIDTH = 60;
constexpr int MENU_MIN_ROW = 19;   // a row of the "fixed" font's 13 pixels and the pad
constexpr int MENU_BORDER = 1;
constexpr int POINTER_INSET = 12;  // the pointer sits this far inside the title row's left edge
constexpr int TITLE_ROW = 0;

Rect scaled_rect(Rect r) { return {scaled(r.x), scaled(r.y), scaled(r.width), scaled(r.height)}; }

// The top-left pixel of the pitch cell of key (key_row, column).
Point cell_origin(int key_row, int column) { return {scaled(KEY_PITCH_X * column), scaled(KEY_PITCH_Y * key_row)}; }

Rect in_cell(int key_row, int column, Rect r) {
    Point cell = cell_origin(key_row, column);
    Rect s = scaled_rect(r);
    return {cell.x + s.x, cell.y + s.y, s.width, s.height};
}

int screen_row(const MenuLayout& menu, int r) { return menu.title_at_bottom ? MENU_ROWS - 1 - r : r; }

// A coordinate of something `extent` pixels long held where all of it lies within the X protocol's
// 16-bit coordinates.
int within_coordinates(long long position, long long extent) {
    return static_cast<int>(std::clamp(position, -32768LL, 32767LL - extent));
}

}  // namespace

int panel_width() { return scaled(PANEL_WIDTH); }
int panel_height() { return scaled(PANEL_HEIGHT); }
int register_window_width() { return scaled(PANEL_WIDTH); }
int register_window_height() { return scaled(REGISTER_WINDOW_HEIGHT); }
int register_window_offset() { return scaled(REGISTER_WINDOW_OFFSET); }
int window_border() { return scaled(WINDOW_BORDER); }
int tape_window_width() { return scaled(PANEL_WIDTH); }
int tape_window_height() { return scaled(TAPE_WINDOW_HEIGHT); }

GivenPosition read_position(const char* geometry) {
    GivenPosition given{};
    if (geometry == nullptr || geometry[0] == '\0') return given;
    unsigned width = 0, height = 0;
    int mask = XParseGeometry(geometry, &given.x, &given.y, &width, &height);
    given.x_given = (mask & XValue) != 0;
    given.y_given = (mask & YValue) != 0;
    given.x_from_right = (mask & XNegative) != 0;
    given.y_from_bottom = (mask & YNegative) != 0;
    return given;
}

WindowPlaces place_windows(const GivenPosition& given, int screen_width, int screen_height) {
    WindowPlaces places{};
    // Any int can come out of the geometry: positions are worked out wide. Across, the panel is held
    // so that the register window beside it fits too.
    const long long across = register_window_offset() + register_window_width() + 2LL * window_border();
    const long long down = panel_height() + 2LL * window_border();
    if (given.x_given) {
        long long x = given.x;
        if (given.x_from_right) x += screen_width - panel_width();
        places.panel.x = within_coordinates(x, across);
        places.user_position = true;
    }
    if (given.y_given) {
        long long y = given.y;
        if (given.y_from_bottom) y += screen_height - panel_height();
        places.panel.y = within_coordinates(y, down);
        places.user_position = true;
    }
    const int border = window_border();
    places.registers = register_window_beside(
        {places.panel.x + border, places.panel.y + border, panel_width(), border, 0, 0, 0});
    return places;
}

Point register_window_beside(const FramedPanel& panel) {
    const long long gap = register_window_offset() - panel_width() - 2LL * window_border();
    const long long left = panel.inside_x - panel.border - panel.frame_left;
    const long long top = panel.inside_y - panel.border - panel.frame_top;
    const long long outer_width = panel.width + 2LL * panel.border + panel.frame_left + panel.frame_right;
    const long long border = window_border();
    return {within_coordinates(left + outer_width + gap, register_window_width() + 2 * border),
            within_coordinates(top, register_window_height() + 2 * border)};
}

Point tape_window_below(const FramedPanel& panel, long frame_bottom) {
    const long long left = panel.inside_x - panel.border - panel.frame_left;
    const long long bottom = panel.inside_y + panel_height() + panel.border + frame_bottom;
    const long long border = window_border();
    return {within_coordinates(left, tape_window_width() + 2 * border),
            within_coordinates(bottom + scaled(TAPE_GAP), tape_window_height() + 2 * border)};
}

int tape_visible_lines() { return (TAPE_WINDOW_HEIGHT - TAPE_FIRST_Y + TAPE_LINE_ASCENT) / TAPE_LINE_STEP; }
int tape_line_baseline(int line) { return scaled(TAPE_FIRST_Y + TAPE_LINE_STEP * line); }
int tape_text_x() { return scaled(TAPE_TEXT_X); }

int tape_line_at(int y) {
    // A line owns the step from its text's top to the next line's top.
    const int top = scaled(TAPE_FIRST_Y - TAPE_LINE_ASCENT);
    if (y < top) return -1;
    const int line = (y - top) / scaled(TAPE_LINE_STEP);
    return line < tape_visible_lines() ? line : -1;
}

Rect tape_highlight_box(int line, int x, int width, int ascent, int descent) {
    const int baseline = tape_line_baseline(line);
    return {x - scaled(HIGHLIGHT_MARGIN_X), baseline - ascent - scaled(HIGHLIGHT_MARGIN_Y),
            width + scaled(2 * HIGHLIGHT_MARGIN_X), ascent + descent + scaled(2 * HIGHLIGHT_MARGIN_Y)};
}

Rect display_strip() { return scaled_rect({0, 0, PANEL_WIDTH, DISPLAY_STRIP_HEIGHT}); }

bool in_display_strip(int x, int y) {
    Rect strip = display_strip();
    return x >= strip.x && x < strip.x + strip.width && y >= strip.y && y < strip.y + strip.height;
}

Point item_origin(int item, int length) {
    if (item < 0 || item >= ITEM_COUNT) return {0, 0};
    if (item == ITEM_DISPLAY)
        return {scaled((DISPLAY_FIELD - length) * DISPLAY_CHAR_WIDTH + DISPLAY_LEFT), scaled(ITEM_ORIGINS[item].y)};
    return {scaled(ITEM_ORIGINS[item].x), scaled(ITEM_ORIGINS[item].y)};
}

Rect display_highlight_box(int length, int ascent, int descent) {
    return display_highlight_box_at(item_origin(ITEM_DISPLAY, length), scaled(length * DISPLAY_CHAR_WIDTH), ascent,
                                    descent);
}

Rect display_highlight_box_at(Point origin, int width, int ascent, int descent) {
    int top = origin.y - ascent - scaled(HIGHLIGHT_MARGIN_Y);
    if (top < 0) top = 0;
    int bottom = origin.y + descent + scaled(HIGHLIGHT_MARGIN_Y);
    if (bottom > display_strip().height) bottom = display_strip().height;
    return {origin.x - scaled(HIGHLIGHT_MARGIN_X), top, width + scaled(2 * HIGHLIGHT_MARGIN_X), bottom - top};
}

Point display_origin_for_width(int width) {
    return {scaled(DISPLAY_FIELD * DISPLAY_CHAR_WIDTH + DISPLAY_LEFT) - width, scaled(ITEM_ORIGINS[ITEM_DISPLAY].y)};
}

Rect face_frame(int key_row, int column, int face) {
    return in_cell(key_row, column, face == FACE_UPPER ? UPPER_FRAME : LOWER_FRAME);
}

Rect face_fill(int key_row, int column, int face) { return inside(face_frame(key_row, column, face)); }

Rect pressed_box(int key_row, int column, int face) {
    return in_cell(key_row, column, face == FACE_UPPER ? UPPER_PRESSED : LOWER_PRESSED);
}

Rect inside(Rect r) { return {r.x + scaled(1), r.y + scaled(1), r.width - scaled(2), r.height - scaled(2)}; }

Point label_origin(int key_row, int column, int face, int spaces) {
    if (spaces < 0) spaces = 0;
    if (spaces > 4) spaces = 4;
    int y = (face == FACE_UPPER ? UPPER_LABEL_Y : LOWER_LABEL_Y) + (spaces == 3 ? BIG_LABEL_DROP : 0);
    Point cell = cell_origin(key_row, column);
    return {cell.x + scaled(KEYPAD_LEFT + LABEL_X_OFFSET[spaces]), cell.y + scaled(KEYPAD_TOP + y)};
}

int key_centre_x(int key_row, int column) {
    return cell_origin(key_row, column).x + scaled(KEYPAD_LEFT + KEY_WIDTH / 2);
}

bool key_at(int x, int y, KeyPosition* at) {
    if (x < 0 || y < 0) return false;  // left of or above every key
    const int ux = x / scaled(1), uy = y / scaled(1);  // the layout unit the pixel lies in
    for (int r = 0; r < KEYPAD_ROWS; r++)
        for (int c = 0; c < KEYPAD_COLUMNS; c++) {
            int left = KEYPAD_LEFT + KEY_PITCH_X * c, top = KEYPAD_TOP + KEY_PITCH_Y * r;
            if (left < ux && ux < left + KEY_WIDTH && top < uy && uy < top + KEY_HEIGHT) {
                *at = {r, c, (uy - top) / (KEY_HEIGHT / FACES_PER_KEY)};
                return true;
            }
        }
    return false;
}

Point register_title_origin() { return {scaled(REGISTER_TEXT_X), scaled(REGISTER_TITLE_Y)}; }

Point register_line_origin(int line) {
    return {scaled(REGISTER_TEXT_X), scaled(REGISTER_FIRST_Y + REGISTER_LINE_STEP * line)};
}

int help_text_x() { return scaled(HELP_TEXT_X); }
int help_line_y(int line) { return scaled(HELP_FIRST_Y + HELP_LINE_STEP * line); }
int help_missing_file_y() { return scaled(HELP_MISSING_FILE_Y); }
int help_prompt_y(int y) { return y + scaled(HELP_PROMPT_GAP); }
int help_last_baseline() { return scaled(PANEL_HEIGHT + HELP_OVERHANG); }

int menu_border() { return scaled(MENU_BORDER); }

MenuLayout lay_out_menu(int widest_text, int text_height, int screen_width, int screen_height, int root_x,
                        int root_y) {
    MenuLayout menu{};
    int border = menu_border();
    menu.row_height = text_height + scaled(MENU_PAD);
    // The outline font's line may be a little lower than the core font's times the scale.
    if (menu.row_height < scaled(MENU_MIN_ROW)) menu.row_height = scaled(MENU_MIN_ROW);
    menu.height = menu.row_height * MENU_ROWS;
    menu.width = widest_text + 2 * scaled(MENU_PAD);
    if (menu.width < scaled(MENU_MIN_WIDTH)) menu.width = scaled(MENU_MIN_WIDTH);
    if (menu.width > screen_width - 2 * border) menu.width = screen_width - 2 * border;
    int outer_width = menu.width + 2 * border;
    int outer_height = menu.height + 2 * border;

    menu.x = root_x - scaled(POINTER_INSET);
    if (menu.x + outer_width > screen_width) menu.x = screen_width - outer_width;
    if (menu.x < 0) menu.x = 0;
    int below = root_y - border - menu.row_height / 2;  // title row centred on the pointer, entries below
    int above = root_y + border + menu.row_height / 2 - outer_height;  // entries above, title at the bottom
    menu.title_at_bottom = below + outer_height > screen_height && above >= 0;
    menu.y = menu.title_at_bottom ? above : below;
    return menu;
}

int menu_row_top(const MenuLayout& menu, int r) { return screen_row(menu, r) * menu.row_height; }

Point menu_text_origin(const MenuLayout& menu, int r, int ascent) {
    return {scaled(MENU_PAD), menu_row_top(menu, r) + scaled(MENU_PAD) / 2 + ascent};
}

int menu_title_line_y(const MenuLayout& menu) {
    int top = menu_row_top(menu, TITLE_ROW);
    return menu.title_at_bottom ? top : top + menu.row_height - scaled(1);
}

int menu_entry_at(const MenuLayout& menu, int x, int y) {
    if (x < 0 || x >= menu.width || y < 0 || y >= menu.height) return -1;
    int row = y / menu.row_height;
    if (row >= MENU_ROWS) return -1;
    int r = screen_row(menu, row);
    return r == TITLE_ROW ? -1 : r - 1;
}

int menu_entry_at_root(const MenuLayout& menu, int root_x, int root_y) {
    int border = menu_border();
    return menu_entry_at(menu, root_x - menu.x - border, root_y - menu.y - border);
}
