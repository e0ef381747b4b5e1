// X connection and set-up: palette, icon, pointers, the two windows and their input; no panel drawing.
#pragma once

#include "frontend/drawing.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

constexpr int PAL_WHITE = 0, PAL_HEX_DIGIT = 8, PAL_DEC_DIGIT = 9, PAL_GREY = 10, PAL_BLACK = 13;
constexpr unsigned CONNECT_TIMEOUT_SECONDS = 10;  // a server that says nothing for this long is given up

struct FrontEndState {
    Display* connection;                        // the connection to the X server
    int screen;                                 // the default screen; every screen value is its
    unsigned long white_pixel, black_pixel;     // the screen's white and black
    int depth;                                  // the screen's root depth
    bool colour_display;                        // the palette is in use
    unsigned long palette_pixels[PALETTE_SIZE];  // allocated pixel of each slot
    unsigned long icon_pixels[PALETTE_SIZE];     // the same for the icon, always of the light palette
    XFontStruct* fonts[FONT_COUNT];             // by FontSel; the core-font drawing's own (drawing_core.cpp)
    Window panel_window, register_window;       // the two top-level windows
    WindowPlaces places;                        // where create_windows made them
    GC gc;                                      // the one graphics context, the drawing seam's own
    Atom wm_protocols, wm_delete_window;        // WM_PROTOCOLS and WM_DELETE_WINDOW, from the atom table
    Cursor arrow_cursor, help_cursor;           // the panel's two pointers, None until first used
    Pixmap icon_pixmap;                         // the icon
    XSizeHints size_hints;                      // normal hints of the panel
    XWMHints wm_hints;                          // window-manager hints of the panel
};

extern FrontEndState frontend;


// Set-up, in start-up order (the fonts open between the connection and the windows: open_fonts).
void connect_display();
void create_windows(int argc, char** argv);
void start_input();
// Makes the register window (unmapped) beside where the panel was placed; again after another
// client destroyed it.
void create_register_window();
// Errors about a window of the program's that another client destroyed are no fault of the
// program's and are passed over; this one is gone (the panel, the register window, a menu).
void note_window_gone(Window window);

// Steps of the set-up above, callable on their own so that tests can run them on a chosen visual.
void allocate_palette();
Pixmap build_icon();
Cursor build_help_cursor();
// The arrow and the question-mark pointers, each made the first time it is asked for.
Cursor arrow_pointer();
Cursor help_pointer();
// The pointer entered the panel: the first time, the panel gets the arrow, unless help mode has
// already given it the question mark.
void pointer_entered_panel();
// The number of palette colours the last allocate_palette obtained.
extern int palette_allocated;
// The one-bit picture of the question-mark pointer, its source and mask.
extern Pixmap help_cursor_bitmap;
