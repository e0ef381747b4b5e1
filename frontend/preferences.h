// The person's preferences, read once at start-up from the X resources under the program's name: the
// decimal separator, the palette and its colours, placement, keeping above, keyboard habits and digit
// groups; holds them and draws nothing.
#pragma once

#include "frontend/icon_art.h"

#include <X11/Xlib.h>

enum PaletteChoice { PALETTE_LIGHT = 0, PALETTE_DARK = 1 };

struct Preferences {
    char separator;                           // '.' or ',': the point as it is drawn and copied
    int palette;                              // PaletteChoice
    unsigned char colours[PALETTE_SIZE][3];   // the palette drawn with: the chosen one, then color0..color15
    bool colours_changed;                     // the colours differ from the light palette's
    bool wm_places;                           // with no position given the window manager places the panel
    bool keep_above;                          // both windows ask to be kept above others
    bool ctrl_c_copies;                       // Control+C copies as Control+Insert does
    bool caps_lock_ignored;                   // Caps Lock changes no key's meaning
    bool group_digits;                        // a thin gap between digit groups of the whole number
};

// All off (the light palette, '.') until read_preferences.
extern Preferences preferences;

// The dark palette, in slot order as PALETTE_RGB.
extern const unsigned char DARK_PALETTE_RGB[PALETTE_SIZE][3];

// Reads every preference resource through XGetDefault (the database Xlib already holds: no round
// trip). A value it does not know is named in one line on standard error and leaves that preference off.
void read_preferences(Display* dpy);

// A yes-or-no resource's word, in any case: 1 for true, on, yes and 1; 0 for false, off, no and 0; -1 for
// anything else.
int switch_word(const char* word);
// A yes-or-no resource of the program's: off when it is not given, and off with one line on standard
// error when its word is none of those.
bool read_switch(Display* dpy, const char* resource);

// "#rrggbb" into a colour; false, leaving it alone, for anything else.
bool read_colour(const char* text, unsigned char (&rgb)[3]);
// The decimal separator LC_NUMERIC names in locale `name` ("" for the environment's), '.' or ',';
// '.' for a locale that cannot be had. The program's own locale is left as it is.
char locale_separator(const char* name);
// A number's text as it is shown and copied: its point made the separator.
void with_separator(char* text);
