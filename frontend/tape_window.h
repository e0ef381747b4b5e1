// The paper tape's window: a fixed ring of the engine's tape lines, their drawing, scrolling and copying; forms no line itself.
#pragma once

#include "engine/frontend_api.h"

#include <X11/Xlib.h>

// The ring keeps the newest TAPE_LINES lines; the oldest go first.
constexpr int TAPE_LINES = 1024;
// Lines a wheel notch scrolls.
constexpr int TAPE_WHEEL_LINES = 3;
// The whole tape as text: every line and its newline.
constexpr int TAPE_TEXT_SIZE = TAPE_LINES * TAPE_LINE_SIZE;

struct TapeEntry {
    char text[TAPE_LINE_SIZE];
    unsigned char number_start, number_length;  // the number as shown; length 0 for none
    unsigned char kind;                         // TapeLineKind
};

struct TapeState {
    TapeEntry lines[TAPE_LINES];  // line n is lines[n % TAPE_LINES]
    long made;                    // lines made; the newest is line made - 1
    int scrolled;                 // lines back from the newest that the window's last line shows
    long marked;                  // 1 + the line whose number was copied, 0 none (all zero: no data at start)
    Window window;                // None until the tape is first shown, and after another client destroyed it
    bool shown;                   // the window is mapped (or asked to be)
    bool pointer_inside;          // the pointer is in the window
    bool shown_with_panel;        // the resource asks for the tape: shown with the panel's first exposure
    bool unobscured;              // the server's last word: all of the window is visible
};
extern TapeState tape;

// The "tape" resource read like "Geometry": "true" (or "on", "yes", "1") shows the tape at start.
// Nothing else is made or asked for when it is off.
void start_tape();
void tape_panel_exposed();
// The tape key: shows the tape (making its window the first time, and from then on recording lines)
// or hides it, as the window manager's close does.
void toggle_tape(const XKeyEvent* key);
void toggle_tape_window();
Window tape_window();
// Draws what the tape shows: the newest lines that fit, or those it is scrolled back to.
void paint_tape();
// A VisibilityNotify of the tape window; false for one of another window.
bool tape_visibility(const XVisibilityEvent* visibility);
// Called after each line the ring takes in, when set (by the layer above the front end).
extern void (*after_tape_line)();
// Scroll back (positive) or forward by `lines`, held between the newest lines and the oldest.
void scroll_tape(int lines);

// Input in the tape window; false for an event of any other window. A left press copies the number of
// the line under it, the wheel scrolls.
bool tape_button(const XButtonEvent* button);
bool tape_crossing(const XCrossingEvent* crossing);
// Page Up and Page Down while the pointer is in the tape scroll it by a window's lines less one;
// false (the key is not the tape's) otherwise.
bool tape_scroll_key(KeySym keysym);
// Ctrl+Insert over the tape: the whole tape as text to PRIMARY and CLIPBOARD; false with the pointer
// elsewhere.
bool copy_tape_over_pointer(Time time);
// The copy mark leaves the tape: the selections went to another client, or the display was copied.
void unmark_tape();
// Another client destroyed the tape window: the next showing makes a new one.
void tape_window_gone();
