// Reading windows, properties and colours from a test's own connection, and bounded waits for them.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

// Poll `condition` every few milliseconds until it holds or `timeout_ms` passed; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000);

// The first window, searching the whole tree under the root, whose WM_NAME is `name`; None if none.
Window find_window_named(Display* dpy, const std::string& name);
// The same, waiting up to timeout_ms for it to appear.
Window wait_for_window_named(Display* dpy, const std::string& name, int timeout_ms = 10000);

// A 32-bit property's items (for example WM_STATE); empty when the window has none.
std::vector<long> property_longs(Display* dpy, Window window, const char* property);

// The 8-bit red, green and blue of a pixel of the default colormap.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
Rgb pixel_rgb(Display* dpy, unsigned long pixel);
Rgb palette_rgb(int slot);  // PALETTE_RGB of a slot
std::string to_string(const Rgb& rgb);

// Position of a window relative to the root, as the server has it.
struct WindowPosition {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};
WindowPosition window_position(Display* dpy, Window window);
