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
// `w` exists and is viewable.
bool viewable(Display* dpy, Window w);

// A 32-bit property's items (for example WM_STATE); empty when the window has none.
std::vector<long> property_longs(Display* dpy, Window window, const char* property);

// The 8-bit red, green and blue of a pixel of the default colormap.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
Rgb pixel_rgb(Display* dpy, unsigned long pixel);
Rgb palette_rgb(int slot);  // PALETTE_RGB of a slot
// An XAllocColor request for a slot's colour of PALETTE_RGB: its 16-bit red, green and blue.
XColor palette_colour(int slot);
std::string to_string(const Rgb& rgb);

// Position of a window relative to the root, as the server has it.
struct WindowPosition {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};
WindowPosition window_position(Display* dpy, Window window);

// A property as xprop reads it: the name of its type, its format, and its items (8-bit items as
// bytes, 32-bit items as longs). `exists` is false when the window has no such property.
struct PropertyValue {
    bool exists = false;
    std::string type;
    int format = 0;
    std::string bytes;         // format 8
    std::vector<long> items;   // format 32
};
PropertyValue read_property(Display* dpy, Window window, const char* property);
// The names of the atoms an ATOM property holds (WM_PROTOCOLS, _NET_WM_WINDOW_TYPE, _NET_WM_STATE).
std::vector<std::string> property_atom_names(Display* dpy, Window window, const char* property);
// The names of the atoms a list of atoms stands for.
std::vector<std::string> atom_names(Display* dpy, const std::vector<long>& atoms);

// The window manager's frame of a client window: the child of the root window that holds it (the
// window itself when nobody reparented it), with its root position and outer size.
WindowPosition frame_position(Display* dpy, Window window);

// A window's WM_NORMAL_HINTS as one text that names every part a fixed-size window has:
// "WxH min WxH max WxH at X,Y" and the flags set among PPosition, PSize, PMinSize, PMaxSize and
// USPosition; "none" without hints.
std::string normal_hints_text(Display* dpy, Window window);

// The register window (a top-level window of its own, 309 x 200 times the scale) when it is on the
// screen; None when it is not.
Window viewable_register_window(Display* dpy, int scale = 1);

// Answer a selection request as its owner does: a SelectionNotify naming `property` (None for a
// refusal) sent to the requestor.
void send_selection_notify(Display* dpy, const XSelectionRequestEvent& request, Atom property);
