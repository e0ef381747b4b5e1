// Reading windows, properties and colours for the tests.
#include "window_props.h"

#include "frontend/display_setup.h"
#include "frontend/icon_art.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. With 3 ms it is tested at the start, then after a 5 ms sleep,
// and only then does the wait give up. The steady clock keeps changes of the system time from
// stretching or cutting the wait.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(5000);
    }
}

namespace {

// Depth first, a window before its children, and the name must match exactly. A window that
// vanishes during the walk makes XQueryTree fail; that branch then counts as not found and the
// walk goes on with its siblings.
Window search(Display* dpy, Window window, const std::string& name) {
    char* window_name = nullptr;
    if (XFetchName(dpy, window, &window_name) && window_name != nullptr) {
        bool match = name == window_name;
        XFree(window_name);
        if (match) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return None;
    Window found = None;
    // The loop ends at the first match but still falls through to the XFree below, so the child
    // list is released on both outcomes.
    for (unsigned i = 0; i < count && found == None; i++) found = search(dpy, children[i], name);
    if (children) XFree(children);
    return found;
}

// Xlib's default handler ends the process on a protocol error. With this one the failed call just
// returns its failure value.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// For a window that may already be gone, the caller needs an error handler of its own in place,
// since the request then raises BadWindow. IsViewable also requires every ancestor to be mapped.
bool viewable(Display* dpy, Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
}

Window find_window_named(Display* dpy, const std::string& name) {
    // Windows of other clients (a window manager's among them) may go away while the tree is walked.
    XSync(dpy, False);
    // The handler holds for the whole process, so it is swapped only around the walk. The sync
    // before it leaves errors of earlier requests to the previous handler; the sync after the walk
    // collects the walk's own errors before that handler returns.
    XErrorHandler previous = XSetErrorHandler(ignore_error);
    Window found = search(dpy, DefaultRootWindow(dpy), name);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found;
}

Window wait_for_window_named(Display* dpy, const std::string& name, int timeout_ms) {
    Window found = None;
    // The lambda stores each search's result in `found`, so after a timeout it holds the None of
    // the last try.
    wait_until([&] { return (found = find_window_named(dpy, name)) != None; }, timeout_ms);
    return found;
}

std::vector<long> property_longs(Display* dpy, Window window, const char* property) {
    Atom atom = XInternAtom(dpy, property, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> items;
    // The length counts 32-bit units, so at most 64 items of a format 32 property are read. A
    // missing property is also a Success, but with no items.
    if (XGetWindowProperty(dpy, window, atom, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the cast
        // to long and not to a 32-bit type.
        if (format == 32)
            for (unsigned long i = 0; i < count; i++) items.push_back(reinterpret_cast<long*>(data)[i]);
        XFree(data);
    }
    return items;
}

Rgb pixel_rgb(Display* dpy, unsigned long pixel) {
    XColor colour{};
    colour.pixel = pixel;
    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &colour);
    // X colours have 16 bits a channel; the high byte is kept, so 0xffff becomes 255 and 0x8000
    // becomes 128.
    return Rgb{colour.red >> 8, colour.green >> 8, colour.blue >> 8};
}

Rgb palette_rgb(int slot) { return Rgb{PALETTE_RGB[slot][0], PALETTE_RGB[slot][1], PALETTE_RGB[slot][2]}; }

XColor palette_colour(int slot) {
    XColor colour{};
    // The 8-bit value goes into the high byte: 255 becomes 0xff00, not 0xffff. Shifting right by
    // 8, as pixel_rgb does, gives 255 back.
    colour.red = static_cast<unsigned short>(PALETTE_RGB[slot][0] << 8);
    colour.green = static_cast<unsigned short>(PALETTE_RGB[slot][1] << 8);
    colour.blue = static_cast<unsigned short>(PALETTE_RGB[slot][2] << 8);
    colour.flags = DoRed | DoGreen | DoBlue;
    return colour;
}

std::string to_string(const Rgb& rgb) {
    char text[40];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", rgb.red, rgb.green, rgb.blue);
    return text;
}

// The x and y of XGetGeometry are relative to the parent, which may be a window manager's frame,
// so they are dropped and the corner is translated to the root instead. With a border of 2 and the
// inside corner at 12,22 the result is 10,20. Width and height leave the border out, unlike in
// frame_position.
WindowPosition window_position(Display* dpy, Window window) {
    WindowPosition p;
    Window root, child;
    int x, y;
    unsigned border, depth;
    XGetGeometry(dpy, window, &root, &x, &y, &p.width, &p.height, &border, &depth);
    XTranslateCoordinates(dpy, window, root, 0, 0, &p.x, &p.y, &child);
    // XTranslateCoordinates gives the inside corner; the window's position is its border's corner.
    p.x -= static_cast<int>(border);
    p.y -= static_cast<int>(border);
    return p;
}

PropertyValue read_property(Display* dpy, Window window, const char* property) {
    PropertyValue value;
    Atom type = None;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // 2^20 items is more than any property of the program holds (the window icons are ~24 000).
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, property, False), 0, 1L << 20, False, AnyPropertyType,
                           &type, &value.format, &count, &after, &data) != Success)
        return value;
    // Any type was asked for, so None can only mean that the property is absent. An empty property
    // still exists and keeps its type.
    value.exists = type != None;
    if (type != None) {
        char* name = XGetAtomName(dpy, type);
        if (name != nullptr) {
            value.type = name;
            XFree(name);
        }
    }
    if (data != nullptr) {
        // `count` is in items, not bytes. A format 16 property sets type and format but leaves
        // both `bytes` and `items` empty.
        if (value.format == 8) value.bytes.assign(reinterpret_cast<char*>(data), count);
        if (value.format == 32) value.items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return value;
}

std::vector<std::string> atom_names(Display* dpy, const std::vector<long>& atoms) {
    std::vector<std::string> names;
    for (long atom : atoms) {
        char* name = XGetAtomName(dpy, static_cast<Atom>(atom));
        // The placeholder keeps the names in step with the atoms: the i-th name belongs to the
        // i-th atom.
        names.push_back(name != nullptr ? name : "?");
        if (name != nullptr) XFree(name);
    }
    return names;
}

std::vector<std::string> property_atom_names(Display* dpy, Window window, const char* property) {
    PropertyValue value = read_property(dpy, window, property);
    // A missing property has an empty type name, so it ends here as well.
    if (value.type != "ATOM") return {};
    return atom_names(dpy, value.items);
}

// Climbs from parent to parent until the next one up is the root. A window that nobody reparented
// stops in the first round and is its own frame.
WindowPosition frame_position(Display* dpy, Window window) {
    Window root = DefaultRootWindow(dpy), frame = window;
    for (;;) {
        Window parent = None, found_root, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, frame, &found_root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        frame = parent;
    }
    WindowPosition p;
    Window found_root;
    unsigned border = 0, depth = 0;
    XGetGeometry(dpy, frame, &found_root, &p.x, &p.y, &p.width, &p.height, &border, &depth);
    // X sizes exclude the border, so both sides are added: 400 wide with a border of 1 gives 402.
    // The position needs no such step, since it is already that of the border's outer corner.
    p.width += 2 * border;
    p.height += 2 * border;
    return p;
}

std::string normal_hints_text(Display* dpy, Window window) {
    XSizeHints size{};
    long supplied = 0;
    if (!XGetWMNormalHints(dpy, window, &size, &supplied)) return "none";
    char text[160];
    std::snprintf(text, sizeof text, "%dx%d min %dx%d max %dx%d at %d,%d", size.width, size.height, size.min_width,
                  size.min_height, size.max_width, size.max_height, size.x, size.y);
    std::string out = text;
    // The names come out in this table's order, so equal flags give equal text. Flags not listed
    // here, such as PResizeInc, leave no trace in it.
    const struct {
        long flag;
        const char* name;
    } flags[] = {{PPosition, "PPosition"}, {PSize, "PSize"}, {PMinSize, "PMinSize"}, {PMaxSize, "PMaxSize"},
                 {USPosition, "USPosition"}};
    for (const auto& f : flags)
        if (size.flags & f.flag) out += std::string(" ") + f.name;
    return out;
}

// Only direct children of the root are looked at, and the window is known by its size alone:
// 309x200 at scale 1, 618x400 at scale 2. Inside a window manager's frame it would not be found.
Window viewable_register_window(Display* dpy, int scale) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return None;
    for (unsigned i = 0; i < count && found == None; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width == 309 * scale &&
            a.height == 200 * scale)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// With an empty event mask the event goes to the client that created the requestor window. It may
// wait in the output buffer, so the caller has to flush or sync. Selection, target and time are
// copied from the request so that the requestor can match the answer to it.
void send_selection_notify(Display* dpy, const XSelectionRequestEvent& request, Atom property) {
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    notify.property = property;
    XSendEvent(dpy, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
}
