// The panel under a real window manager (openbox): OFF, -Wi, MEM, KEYS and Ctrl-L, and the register
// window as the window manager handles it: its close button, its place and its kind.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"
#include "support/key_points.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

pid_t window_manager = -1;

void start_under_window_manager(const std::vector<std::string>& args = {}) {
    app_start_with(args, "800x600x24", [](Display* dpy) { window_manager = start_window_manager(DisplayString(dpy)); });
}

// Wait, handing the program its events meanwhile, until `condition` holds.
bool pump_until(const std::function<bool()>& condition) {
    return wait_until([&] {
        app_pump();
        return condition();
    });
}

long wm_state() {
    std::vector<long> state = property_longs(test_display(), frontend.panel_window, "WM_STATE");
    return state.empty() ? -1 : state[0];
}

int map_state(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(test_display(), window, &attributes);
    return attributes.map_state;
}

// A request to the window manager about a window, as pagers and task bars send it to the root window.
void ask_window_manager(Window window, const char* request, long data0, long data1 = 0, long data2 = 0) {
    Display* dpy = test_display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, request, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;
    event.xclient.data.l[2] = data2;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
}

Window active_window() {
    std::vector<long> active = property_longs(test_display(), DefaultRootWindow(test_display()), "_NET_ACTIVE_WINDOW");
    return active.empty() ? None : static_cast<Window>(active[0]);
}

void show_registers() {
    ASSERT_TRUE(pump_until([] { return map_state(frontend.panel_window) == IsViewable; }));
    press_keys("M");
    ASSERT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsViewable; }));
}

// The register window's frame lies right of the panel's, a small gap between them, top edges level.
void expect_beside_the_panel(const char* name) {
    Display* dpy = test_display();
    WindowPosition panel, registers;
    // The window manager may still be moving the frames into place.
    bool level = pump_until([&] {
        panel = frame_position(dpy, frontend.panel_window);
        registers = frame_position(dpy, frontend.register_window);
        return panel.y == registers.y && registers.x >= panel.x + static_cast<int>(panel.width);
    });
    EXPECT_TRUE(level) << name << ": panel frame at " << panel.x << "," << panel.y << " " << panel.width << "x"
                       << panel.height << ", register frame at " << registers.x << "," << registers.y;
    EXPECT_LE(registers.x - (panel.x + static_cast<int>(panel.width)), 20) << name;
}

}  // namespace

TEST(UnderWindowManager, OffIconifiesThePanel) {
    start_under_window_manager();
    ASSERT_TRUE(pump_until([] { return wm_state() == NormalState; }));
    press_keys("o");
    EXPECT_TRUE(pump_until([] { return wm_state() == IconicState; }));
    EXPECT_EQ(map_state(frontend.panel_window), IsUnmapped);
    // OFF keeps no state: after the panel is shown again it iconifies again.
    XMapWindow(test_display(), frontend.panel_window);
    XSync(test_display(), False);
    ASSERT_TRUE(pump_until([] { return wm_state() == NormalState; }));
    press_keys("o");
    EXPECT_TRUE(pump_until([] { return wm_state() == IconicState; }));
    stop_process(window_manager);
}

TEST(UnderWindowManager, IconicStartWithWi) {
    start_under_window_manager({"-Wi"});
    EXPECT_TRUE(pump_until([] { return wm_state() == IconicState; }));
    stop_process(window_manager);
}

TEST(UnderWindowManager, MemKeysAndCtrlL) {
    start_under_window_manager();
    ASSERT_TRUE(pump_until([] { return map_state(frontend.panel_window) == IsViewable; }));
    // MEM maps the register window, which the window manager shows and the program paints.
    press_keys("M");
    EXPECT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsViewable; }));
    EXPECT_TRUE(pump_until([] {
        XImage* image = XGetImage(test_display(), frontend.register_window, 15, 8, 100, 16, AllPlanes, ZPixmap);
        bool heading = false;
        for (int y = 0; y < 16 && !heading; y++)
            for (int x = 0; x < 100 && !heading; x++)
                heading = XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK];
        XDestroyImage(image);
        return heading;
    }));
    press_keys("M");
    EXPECT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsUnmapped; }));

    // KEYS changes the pixels of a labelled face and back.
    XImage* names = grab_panel();
    auto cos_face = [](XImage* image) {
        std::string pixels;
        for (int y = key_y(3, 28); y < key_y(3, 45); y++)
            for (int x = key_x(1, 7); x < key_x(1, 37); x++) pixels += static_cast<char>(XGetPixel(image, x, y) & 0xff);
        return pixels;
    };
    press_keys("K");
    XImage* characters = grab_panel();
    EXPECT_NE(cos_face(names), cos_face(characters));
    press_keys("K");
    XImage* again = grab_panel();
    EXPECT_EQ(cos_face(names), cos_face(again));

    // Ctrl-L repaints what was lost.
    XClearArea(test_display(), frontend.panel_window, 0, 40, 309, 347, False);
    XSync(test_display(), False);
    press_keys(std::string(1, CTRL_L));
    XImage* redrawn = grab_panel();
    EXPECT_EQ(cos_face(names), cos_face(redrawn));
    for (XImage* image : {names, characters, again, redrawn}) XDestroyImage(image);
    stop_process(window_manager);
}

namespace {

// The window manager has handled every request sent to it so far: it answers one of ours, after them.
void wait_for_window_manager() {
    app_pump();
    ask_window_manager(frontend.panel_window, "_NET_WM_STATE", 1, XInternAtom(test_display(), "_NET_WM_STATE_ABOVE", False));
    ASSERT_TRUE(pump_until([] {
        for (const std::string& state : property_atom_names(test_display(), frontend.panel_window, "_NET_WM_STATE"))
            if (state == "_NET_WM_STATE_ABOVE") return true;
        return false;
    }));
    ask_window_manager(frontend.panel_window, "_NET_WM_STATE", 0, XInternAtom(test_display(), "_NET_WM_STATE_ABOVE", False));
}

// The register window's heading is drawn.
bool register_heading_drawn() {
    XImage* image = XGetImage(test_display(), frontend.register_window, 15, 8, 100, 16, AllPlanes, ZPixmap);
    bool heading = false;
    for (int y = 0; y < 16 && !heading; y++)
        for (int x = 0; x < 100 && !heading; x++) heading = XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK];
    XDestroyImage(image);
    return heading;
}

}  // namespace

// MEM pressed several times in one burst, before the window manager has shown the register window:
// an even number of presses leaves it hidden, an odd number shown with its text.
TEST(UnderWindowManager, MemInQuickSuccession) {
    start_under_window_manager();
    ASSERT_TRUE(pump_until([] { return map_state(frontend.panel_window) == IsViewable; }));
    press_keys("7s5");
    struct Row {
        const char* keys;
        bool shown;
    };
    const Row rows[] = {{"MM", false}, {"MMM", true}, {"MMMM", true}, {"M", false}, {"MMMMM", true}};
    for (const Row& row : rows) {
        press_keys(row.keys);
        wait_for_window_manager();
        EXPECT_EQ(calc.registers_shown != 0, row.shown) << row.keys;
        if (row.shown) {
            EXPECT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsViewable; })) << row.keys;
            EXPECT_TRUE(pump_until(register_heading_drawn)) << row.keys;
        } else {
            EXPECT_EQ(map_state(frontend.register_window), IsUnmapped) << row.keys;
        }
    }
    stop_process(window_manager);
}

// The window manager's close button on the register window hides it as MEM does; the program goes on
// with its registers, and MEM shows the window again.
TEST(UnderWindowManager, ClosingTheRegisterWindowHidesIt) {
    start_under_window_manager();
    press_keys("7s5");
    show_registers();
    ask_window_manager(frontend.register_window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    EXPECT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsUnmapped; }));
    EXPECT_FALSE(calc.registers_shown);
    EXPECT_EQ(calc.registers[5], 7.0);
    press_keys("M");
    EXPECT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsViewable; }));
    EXPECT_TRUE(calc.registers_shown);
    // The panel's close button still ends the program; that is tested with the real binary.
    stop_process(window_manager);
}

TEST(UnderWindowManager, RegisterWindowOpensBesideThePanel) {
    start_under_window_manager();
    show_registers();
    expect_beside_the_panel("placed by the window manager");
    // Moved by the user, the panel takes the register window along the next time MEM shows it.
    press_keys("M");
    ASSERT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsUnmapped; }));
    ask_window_manager(frontend.panel_window, "_NET_MOVERESIZE_WINDOW",
                       NorthWestGravity | 1 << 8 | 1 << 9 | 2 << 12, 120, 90);
    ASSERT_TRUE(pump_until([] { return frame_position(test_display(), frontend.panel_window).x == 120; }));
    press_keys("M");
    ASSERT_TRUE(pump_until([] { return map_state(frontend.register_window) == IsViewable; }));
    expect_beside_the_panel("after the panel moved");
    stop_process(window_manager);
}

TEST(UnderWindowManager, RegisterWindowBesideAPanelPlacedWithG) {
    start_under_window_manager({"-g", "+40+60"});
    show_registers();
    expect_beside_the_panel("-g +40+60");
    stop_process(window_manager);
}

// The register window belongs to the panel: no entry of its own in a task bar, none in Alt+Tab.
TEST(UnderWindowManager, RegisterWindowIsNoSecondApplication) {
    start_under_window_manager();
    show_registers();
    Display* dpy = test_display();
    EXPECT_TRUE(pump_until([&] {
        std::vector<std::string> state = property_atom_names(dpy, frontend.register_window, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR") != state.end();
    }));
    ask_window_manager(frontend.panel_window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    ASSERT_TRUE(pump_until([] { return active_window() == frontend.panel_window; }));
    KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), tab = XKeysymToKeycode(dpy, XK_Tab);
    for (int round = 0; round < 2; round++) {
        XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
        XTestFakeKeyEvent(dpy, tab, True, CurrentTime);
        XTestFakeKeyEvent(dpy, tab, False, CurrentTime);
        XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
        XSync(dpy, False);
        // The window manager takes its events in order: once it has answered a later request, it
        // has handled Alt+Tab.
        ask_window_manager(frontend.panel_window, "_NET_WM_STATE", 1 - round,
                           static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False)));
        ASSERT_TRUE(pump_until([&] {
            std::vector<std::string> state = property_atom_names(dpy, frontend.panel_window, "_NET_WM_STATE");
            bool above = std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end();
            return above == (round == 0);
        }));
        EXPECT_NE(active_window(), frontend.register_window) << "Alt+Tab, round " << round;
    }
    stop_process(window_manager);
}
