// The core X fonts behind the drawing seam: their names and the loading of one by name; drawing itself is
// declared in frontend/drawing.h.
#pragma once

#include "frontend/drawing.h"

#include <X11/Xlib.h>

// Font names by FontSel; the big font has a full XLFD name to try before "fixed". FONT_DISPLAY's is
// FONT_NORMAL's, and the program uses that font for it.
extern const char* const FONT_NAMES[FONT_COUNT];
extern const char* const BIG_FONT_PATTERN;

// The font of that name, else of the alternative, else "fixed"; ends the program when none opens.
XFontStruct* load_font(const char* name, const char* alternative);
