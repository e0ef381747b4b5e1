// Driving the real program from a test's own connection: typed characters through XTEST, and
// reading what the display strip shows by comparing it with text the test draws itself.
#pragma once

#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include <X11/Xlib.h>

#include <string>

// Type one character as the keyboard would give it: a control character with Control (8 as
// BackSpace, 13 as Return, 127 as Delete), Shift where the keymap needs it. False when the
// keymap has no key for it.
bool fake_character(Display* dpy, unsigned char c);

// Press and release the key of `sym` with the key of `modifier` (Shift, Control) held, through
// XTEST, then XSync.
void fake_key_with_modifier(Display* dpy, KeySym sym, KeySym modifier);

// Give the keyboard focus to a window, as a click of the user would, when it is viewable; a
// window that stops being viewable meanwhile (a window manager reparenting it) makes the request
// fail harmlessly. True when the focus request went through.
bool focus_window(Display* dpy, Window window);

// Send a WM_PROTOCOLS client message naming `protocol` (WM_DELETE_WINDOW, WM_TAKE_FOCUS) to a
// window, as a window manager does, and wait until the server has it.
void send_protocol_message(Display* dpy, Window window, const char* protocol);

// Where the panel's inside corner (its pixel 0, 0) lies on the root window.
void panel_origin(Display* dpy, Window panel, int* x, int* y);
// Click the key face whose key character is `key` (a keypad face of BUTTONS) with a mouse button,
// in the middle of that face. False when no face carries the character.
bool click_key(Display* dpy, Window panel, unsigned char key, int button = 1);

// The test's own drawing of `text` in the core font `font_name` at baseline (x, y), the screen's
// black on its white, and the window's pixels, both over the window's area (rx, ry, rw, rh). False
// (`why` says which) when the font or either image could not be had; else the caller frees both
// images with XDestroyImage.
bool text_and_window_images(Display* dpy, Window window, const char* font_name, int x, int y,
                            const std::string& text, int rx, int ry, int rw, int rh, XImage** want, XImage** got,
                            std::string* why = nullptr);

// Whether the panel's area (rx, ry, rw, rh) shows exactly the ink of `text` drawn by the test in
// the font `font` at baseline (x, y) on white: every pixel that is not the strip's white (its
// corner's colour) on the panel is
// ink in the reference and the other way round. `why` gets the first mismatch.
bool area_shows_text(Display* dpy, Window panel, const char* font, int x, int y, const std::string& text, int rx,
                     int ry, int rw, int rh, std::string* why = nullptr);

// The number display (font "fixed", right-aligned to end at x 297, baseline 15), compared over
// the strip above the status items.
bool display_shows(Display* dpy, Window panel, const std::string& text, std::string* why = nullptr);
// Type `keys` to the panel (given the focus first, as a click of the user would) and wait up to
// timeout_ms until the display strip shows `expected`; a failure says what the strip showed.
::testing::AssertionResult type_and_expect(Display* dpy, Window panel, const std::string& keys,
                                           const std::string& expected, int timeout_ms = 10000);
// A status item of the strip (font "6x10", baseline 27) whose text starts at x.
bool status_item_shows(Display* dpy, Window panel, int x, const std::string& text);

// What the display holds, read at any scale as a paste reads it: a copy (Ctrl+Insert, the test
// taking PRIMARY first so that only this copy counts), then PRIMARY converted to STRING. False when
// the program did not answer within the bound.
bool copied_display(Display* dpy, Window panel, std::string* text, int timeout_ms = 10000);
// Type `keys` to the panel and wait up to timeout_ms until a copy of the display is `expected`.
::testing::AssertionResult type_and_copy(Display* dpy, Window panel, const std::string& keys,
                                         const std::string& expected, int timeout_ms = 10000);
