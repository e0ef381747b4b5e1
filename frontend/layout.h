// The geometry of the panel, the register window, the paper tape, the help text and the digit menu, where the windows are
// placed, and the hit tests from a pointer position to a key or a menu entry; no drawing and no server
// (Xlib only reads a geometry text).
#pragma once

#include "engine/calc_state.h"
#include "engine/frontend_api.h"

// Every constant below is in layout units: one unit is one pixel of today's panel. The functions turn
// them into pixels through scaled(), which is the one place a display scale multiplies them.
constexpr int PANEL_WIDTH = 309;
constexpr int PANEL_HEIGHT = 387;
constexpr int REGISTER_WINDOW_HEIGHT = 200;
constexpr int REGISTER_WINDOW_OFFSET = 324;  // the register window starts this far right of the panel
constexpr int WINDOW_BORDER = 2;             // border width of both windows
constexpr int DISPLAY_STRIP_HEIGHT = 30;     // the number and the status items, above the keypad

// Key (key_row, column) has its outer rectangle at (KEYPAD_LEFT + KEY_PITCH_X column, KEYPAD_TOP + KEY_PITCH_Y
// key_row), KEY_WIDTH by KEY_HEIGHT; its upper face is the top half, its lower face the bottom half.
constexpr int KEYPAD_LEFT = 10, KEYPAD_TOP = 40, KEY_PITCH_X = 49, KEY_PITCH_Y = 57;
constexpr int KEY_WIDTH = 44, KEY_HEIGHT = 52;

struct Rect {
    int x, y, width, height;
};
struct Point {
    int x, y;
};

// The display scale, SMALLEST_SCALE to LARGEST_SCALE: set once at start-up (choose_scale), before any
// window is made. Buffers for pictures at every scale are sized by LARGEST_SCALE.
constexpr int SMALLEST_SCALE = 1, LARGEST_SCALE = 4;
extern int panel_scale;
// Pixels of a length in layout units.
inline int scaled(int units) { return units * panel_scale; }

// ---- Windows ----
int panel_width();
int panel_height();
int register_window_width();
int register_window_height();
int register_window_offset();
int window_border();
int tape_window_width();
int tape_window_height();

// ---- Placing the windows ----
// Positions are in root pixels of the windows' outer top-left corners. The X protocol's coordinates
// are 16 bits: each window is kept where it lies within them, its borders included.

// A position the user gave (-g or the "Geometry" resource): each coordinate given or not, and counted
// from the screen's right or bottom edge.
struct GivenPosition {
    bool x_given, y_given;
    bool x_from_right, y_from_bottom;
    int x, y;
};
// The position of an X geometry text ("300x200-10+20"; its size is not used), as XParseGeometry reads
// it; nothing given for an empty text.
GivenPosition read_position(const char* geometry);
struct WindowPlaces {
    Point panel;
    Point registers;     // beside the panel, as register_window_beside puts it with no frame
    bool user_position;  // the panel's position came from the user
};
// Where the panel and the register window are made on a screen of that size: at the given position,
// else at (0, 0), kept where both windows side by side lie within the 16-bit coordinates.
WindowPlaces place_windows(const GivenPosition& given, int screen_width, int screen_height);

// The panel as the window manager framed it: where its inside lies on the root, its inside width, its
// border, and the frame's edges round it (_NET_FRAME_EXTENTS; all 0 without a frame).
struct FramedPanel {
    long inside_x, inside_y;
    long width, border;
    long frame_left, frame_right, frame_top;
};
// The register window's place beside a framed panel: one gap right of the frame (the gap between the
// two windows when neither is framed), its top level with the frame's.
Point register_window_beside(const FramedPanel& panel);
// The tape window's place below a framed panel: its left edge with the frame's, one gap below the
// frame's bottom edge (`frame_bottom`, 0 without a frame).
Point tape_window_below(const FramedPanel& panel, long frame_bottom);

// ---- The display strip: the number, right-aligned, and the six status items (DisplayItem) ----
Rect display_strip();
bool in_display_strip(int x, int y);
// Where an item's text starts (baseline); for the number, a text of `length` characters.
Point item_origin(int item, int length);
// The box a copied number is drawn inverted in, from its text length and its font's extents; and the
// same for a text of a measured width whose baseline starts at `origin`.
Rect display_highlight_box(int length, int ascent, int descent);
Rect display_highlight_box_at(Point origin, int width, int ascent, int descent);
// Where the number starts when its text is `width` pixels wide: it ends where a text of the fixed
// field ends. Outline fonts, whose characters are not all one width, place the number by this.
Point display_origin_for_width(int width);

// ---- The keypad ----
// The frame of a face and, one pixel inside it, its fill.
Rect face_frame(int key_row, int column, int face);
Rect face_fill(int key_row, int column, int face);
// The box a face's pressed (or released) look fills; the lower face keeps a white edge inside it.
Rect pressed_box(int key_row, int column, int face);
// The rectangle one pixel inside r.
Rect inside(Rect r);
// Baseline origin of a face's label with `spaces` blanks among its four characters (0..4).
Point label_origin(int key_row, int column, int face, int spaces);
// The middle of a key across, which both its faces share: labels in outline fonts centre on it.
int key_centre_x(int key_row, int column);
// The key face at a panel position; false when the position lies on no key. At scale N a layout unit
// is N x N pixels, so a press on any pixel of a thick outline lies on the outline.
bool key_at(int x, int y, KeyPosition* at);

// ---- The register window ----
Point register_title_origin();
Point register_line_origin(int line);

// ---- The paper tape ----
// The lines that fit the tape window, the baseline of line `line` (0 the top one), where the texts
// start across, and the line at a window position (-1 for none).
int tape_visible_lines();
int tape_line_baseline(int line);
int tape_text_x();
int tape_line_at(int y);
// The box a copied line's number is drawn inverted in, in the tape window.
Rect tape_highlight_box(int line, int x, int width, int ascent, int descent);

// ---- The help text ----
int help_text_x();
// Baseline of text line `line` of a key's help section, and of the messages shown instead of one.
int help_line_y(int line);
int help_missing_file_y();  // "No help file found."
// The prompt's baseline, below a last line whose baseline is y.
int help_prompt_y(int y);
// Lines whose baseline lies below this cannot reach into the panel with any font.
int help_last_baseline();

// ---- The digit menu ----
constexpr int MENU_ROWS = 11;  // title row, then the entries for the digits 0 to 9
struct MenuLayout {
    int x, y;              // root position of the menu's outer top-left corner
    int width, height;     // inside size
    int row_height;
    bool title_at_bottom;  // not enough room below the pointer: the entries lie above the title
};
int menu_border();
// Sizes and places the menu for its widest text and text height on a screen, so that the title row
// lies under the pointer at (root_x, root_y).
MenuLayout lay_out_menu(int widest_text, int text_height, int screen_width, int screen_height, int root_x,
                        int root_y);
// The top of menu row r (0 the title, 1 + d the entry of digit d), its text's baseline, and the title's
// dividing line.
int menu_row_top(const MenuLayout& menu, int r);
Point menu_text_origin(const MenuLayout& menu, int r, int ascent);
int menu_title_line_y(const MenuLayout& menu);
// Entry 0..9 at a position inside the menu, or -1 for the title and everything outside; the same for a
// root position.
int menu_entry_at(const MenuLayout& menu, int x, int y);
int menu_entry_at_root(const MenuLayout& menu, int root_x, int root_y);
