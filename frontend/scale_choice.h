// Choosing the panel's integer scale at start-up: the -s option, the "Scale" resource, the server's Xft.dpi; draws nothing.
#pragma once

#include <X11/Xlib.h>

// Where the scale came from.
enum ScaleSource { SCALE_FROM_OPTION = 0, SCALE_FROM_RESOURCE = 1, SCALE_FROM_DPI = 2 };

struct ScaleChoice {
    int scale;   // 1 to 4: every pixel value of the panel is multiplied by it
    int source;  // ScaleSource
};

extern ScaleChoice scale_choice;

// The RESOURCE_MANAGER text read at most this far; a longer database is cut at its last whole line.
constexpr int RESOURCE_TEXT_LIMIT = 65536;

// Sets scale_choice from -s when it was given, else from the "Scale" resource of the program name
// (read as -s reads its value, message included), else from the Xft.dpi of the server's
// RESOURCE_MANAGER, held to what lets the panel fit the screen; returns the scale.
int choose_scale(Display* dpy);
// round(Xft.dpi / 96) held within 1 to 4, from a resource database text; 1 when it names no usable dpi.
int scale_from_resource_text(const char* resources);
