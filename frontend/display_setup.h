// X connection and set-up: fonts, palette, icon, pointers, the two windows and their properties; no panel drawing.
#pragma once

#include "engine/frontend_api.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

enum FontSel { FONT_SMALL = 0, FONT_NORMAL = 1, FONT_BIG = 2 };
enum WindowSel { WIN_PANEL = 0, WIN_REGISTERS = 1 };

constexpr int PALETTE_SIZE = 16;
constexpr int PANEL_WIDTH = 309;
constexpr int PANEL_HEIGHT = 387;
constexpr int REGISTER_WINDOW_HEIGHT = 200;
constexpr int REGISTER_WINDOW_OFFSET = 324;  // the register window starts this far right of the panel

struct FrontEndState {
    Display* connection;                        // the connection to the X server
    int screen;                                 // the default screen; every screen value is its
    unsigned long white_pixel, black_pixel;     // the screen's white and black
    int depth;                                  // the screen's root depth
    bool colour_display;                        // the palette is in use
    unsigned long palette_pixels[PALETTE_SIZE];  // allocated pixel of each slot
    XFontStruct* fonts[3];                      // by FontSel
    XFontStruct* current_font;                  // font last chosen by draw_text
    int display_char_width;                     // pixels per character for right-aligning the display
    Window panel_window, register_window;       // the two top-level windows
    GC gc;                                      // the one graphics context
    XGCValues gc_values;                        // rewritten before each change of gc
    Atom wm_protocols, wm_delete_window;        // WM_PROTOCOLS and WM_DELETE_WINDOW
    Cursor arrow_cursor, help_cursor;           // the panel's two pointers
    Pixmap icon_pixmap;                         // the icon
    XSizeHints size_hints;                      // normal hints of the panel
    XWMHints wm_hints;                          // window-manager hints of the panel
};

extern FrontEndState frontend;

extern const unsigned char PALETTE_RGB[PALETTE_SIZE][3];

// Constant bitmap tables (layouts described where they are defined).
constexpr int ICON_SIZE = 64;        // both icons are drawn on 64 x 64
constexpr int COLOUR_ICON_WIDTH = 42;  // the colour icon uses the left 42 columns
extern const unsigned char BIT_REVERSE[256];
extern const unsigned short CURSOR_BITS[16];
extern const unsigned short ICON_BITS[256];
extern const unsigned char ICON_PIXELS[ICON_SIZE][ICON_SIZE];

// Font names; the big font has a full XLFD name to try before "fixed".
extern const char* const FONT_NAMES[3];
extern const char* const BIG_FONT_PATTERN;

// Set-up, in start-up order.
void connect_display();
void load_fonts();
void create_windows(int argc, char** argv);
void start_input();

// Steps of the set-up above, callable on their own so that tests can run them on a chosen visual.
XFontStruct* load_font(const char* name, const char* alternative);
void allocate_palette();
Pixmap build_icon();
Cursor build_help_cursor();
// The number of palette colours the last allocate_palette obtained.
extern int palette_allocated;
// The one-bit picture of the question-mark pointer, its source and mask.
extern Pixmap help_cursor_bitmap;
