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

void connect_display();
void load_fonts();
void create_windows(int argc, char** argv);
void start_input();
