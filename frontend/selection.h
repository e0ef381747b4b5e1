// Copy and paste of the number through the X selections PRIMARY and CLIPBOARD; no other input.
#pragma once

#include <X11/Xlib.h>

constexpr int PASTE_TEXT_MAX = 64;           // a longer pasted text is refused whole
constexpr unsigned long PASTE_TIMEOUT_MS = 1000;  // a later reply to a paste request is dropped

// Make the program the owner of PRIMARY and CLIPBOARD with the display text, and mark the strip.
void copy_display(Time time);
// Ask for PRIMARY (CLIPBOARD when PRIMARY has no owner); the reply arrives as a SelectionNotify.
void request_paste(Time time);

// A left press on the display strip copies, a middle press pastes; true when the press was taken.
bool display_strip_press(const XButtonEvent* press);
// Ctrl+Insert copies, Shift+Insert pastes; true when the key was taken.
bool selection_key(const XKeyEvent* key, KeySym keysym);

// The selection events the event loop hands over.
void answer_selection_request(const XSelectionRequestEvent* request);
void selection_cleared(const XSelectionClearEvent* clear);
void selection_arrived(const XSelectionEvent* notify);

// Type a pasted text as key presses: only what forms a number in the current base.
void type_pasted_text(const char* text, int length);

// The display text is drawn inverted after a copy, until it next changes.
bool display_highlighted();
void draw_display_highlight(bool on);
