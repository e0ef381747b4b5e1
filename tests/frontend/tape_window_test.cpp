// The paper tape's window on a private X server: shown by F2 or the tape resource, its lines drawn,
// a click copying a line's number to the selections, the wheel and Page Up/Down scrolling it,
// Ctrl+Insert over it copying the whole tape, its identity under openbox, and scale 2; lines added by
// moving the window's pixels leave what a whole repaint draws.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "engine/tape.h"
#include "frontend/display_setup.h"
#include "frontend/layout.h"
#include "frontend/tape_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool pump_until(const std::function<bool()>& condition) {
    return wait_until([&] {
        app_pump();
        return condition();
    });
}

int map_state(Window window) {
    XWindowAttributes attributes{};
    if (window == None || !XGetWindowAttributes(test_display(), window, &attributes)) return -1;
    return attributes.map_state;
}

void put_resources(Display* dpy, const char* text) {
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
    XSync(dpy, False);
}

// A key by its keysym, with Control held or not, through XTEST.
void press_keysym(KeySym keysym, bool control = false) {
    Display* dpy = test_display();
    KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L), code = XKeysymToKeycode(dpy, keysym);
    if (control) XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XSync(dpy, False);
    app_pump();
}

// The pointer to a place inside the tape window, and a button pressed and released there.
void point_in_tape(int x, int y) {
    Display* dpy = test_display();
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(dpy, tape.window, DefaultRootWindow(dpy), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
    XSync(dpy, False);
    app_pump();
}
void click_in_tape(int x, int y, int button = 1) {
    point_in_tape(x, y);
    XTestFakeButtonEvent(test_display(), static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(test_display(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(test_display(), False);
    app_pump();
}

// Keys go to the panel wherever the pointer is, as after a click on it.
void focus_panel() {
    XSetInputFocus(test_display(), frontend.panel_window, RevertToPointerRoot, CurrentTime);
    XSync(test_display(), False);
}

void show_tape() {
    focus_panel();
    press_keysym(XK_F2);
    ASSERT_TRUE(pump_until([] { return map_state(tape.window) == IsViewable; }));
}

// Black pixels of the tape window in a band of rows.
int black_in_rows(int top, int bottom) {
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_display(), tape.window, 0, top, static_cast<unsigned>(tape_window_width()),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int count = 0;
    for (int y = 0; y < bottom - top; y++)
        for (int x = 0; x < tape_window_width(); x++) count += XGetPixel(image, x, y) == frontend.black_pixel;
    XDestroyImage(image);
    return count;
}

// What a selection holds, asked for as UTF8_STRING from the test's own window, the program answering.
std::string selection_text(const char* selection) {
    Display* dpy = test_display();
    static Window requestor = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(dpy, "TAPE_TEST", False);
    XConvertSelection(dpy, XInternAtom(dpy, selection, False), XInternAtom(dpy, "UTF8_STRING", False), property,
                      requestor, CurrentTime);
    XSync(dpy, False);
    XEvent notify{};
    bool came = pump_until([&] { return XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &notify) == True; });
    if (!came || notify.xselection.property == None) return "(none)";
    PropertyValue value = read_property(dpy, requestor, "TAPE_TEST");
    return value.bytes;
}


// The tape window's pixels, once the program's drawing has reached the server.
std::vector<unsigned long> tape_pixels() {
    XSync(frontend.connection, False);
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(test_display(), tape.window, 0, 0, static_cast<unsigned>(tape_window_width()),
                              static_cast<unsigned>(tape_window_height()), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < tape_window_height(); y++)
        for (int x = 0; x < tape_window_width(); x++) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

int differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); i++) count += a[i] != b[i];
    return count;
}

struct RepaintRow {
    const char* name;
    const char* keys;    // typed after the previous rows'
    int click_row;       // a window row clicked first to mark its line, or -1
};

// After each series of lines, the window holds what an Expose makes it draw whole.
void expect_lines_drawn_as_a_repaint(const RepaintRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        const RepaintRow& row = rows[i];
        if (row.click_row >= 0) click_in_tape(tape_text_x() + 2, tape_line_baseline(row.click_row) - 4);
        focus_panel();
        type_keys(row.keys);
        const std::vector<unsigned long> drawn = tape_pixels();
        ASSERT_FALSE(drawn.empty()) << row.name;
        XClearArea(test_display(), tape.window, 0, 0, 0, 0, True);
        XSync(test_display(), False);
        std::vector<unsigned long> repainted;
        const bool same = pump_until([&] {
            repainted = tape_pixels();
            return repainted == drawn;
        });
        EXPECT_TRUE(same) << row.name << ": " << differing(drawn, repainted) << " pixels differ from a repaint";
    }
}

}  // namespace

// Off, as the program starts without the resource: no window, no lines; F2 shows it and lines follow,
// newest last.
TEST(TapeWindow, OffUntilTheKeyThenLinesAreDrawn) {
    app_start({}, "800x900x24");
    focus_panel();
    type_keys("12+3=");
    EXPECT_EQ(tape.window, static_cast<Window>(None));
    EXPECT_FALSE(tape_recording);
    EXPECT_EQ(tape.made, 0);
    EXPECT_EQ(find_window_named(test_display(), "ciphrona tape"), static_cast<Window>(None));
    show_tape();
    type_keys("12+3=");
    ASSERT_EQ(tape.made, 2);
    EXPECT_STREQ(tape.lines[0].text, "12.00 +");
    EXPECT_STREQ(tape.lines[1].text, "3.00 = 15.00");
    // Two lines of ink, and nothing below them.
    EXPECT_TRUE(pump_until([] { return black_in_rows(tape_line_baseline(0) - 10, tape_line_baseline(1) + 3) > 20; }));
    EXPECT_EQ(black_in_rows(tape_line_baseline(2) - 10, tape_window_height()), 0);
    // F2 again hides it; the lines go on being kept.
    press_keysym(XK_F2);
    EXPECT_TRUE(pump_until([] { return map_state(tape.window) != IsViewable; }));
    type_keys("2S");
    EXPECT_EQ(tape.made, 3);
}

// A left click on a line copies its number as shown to PRIMARY and CLIPBOARD, and marks it inverted;
// a click on a line without a number copies nothing; copying the display takes the mark away.
TEST(TapeWindow, ClickCopiesALinesNumber) {
    app_start({}, "800x900x24");
    show_tape();
    type_keys("12+3=\x7f");
    ASSERT_EQ(tape.made, 3);
    click_in_tape(tape_text_x() + 2, tape_line_baseline(1) - 4);
    EXPECT_EQ(tape.marked, 2);  // line 1
    EXPECT_EQ(selection_text("PRIMARY"), "15.00");
    EXPECT_EQ(selection_text("CLIPBOARD"), "15.00");
    // The number drawn white on black: the mark's box is mostly black.
    EXPECT_GT(black_in_rows(tape_line_baseline(1) - 8, tape_line_baseline(1)), 60);
    click_in_tape(tape_text_x() + 2, tape_line_baseline(2) - 4);  // CLEAR
    EXPECT_EQ(tape.marked, 2);  // line 1
    EXPECT_EQ(selection_text("PRIMARY"), "15.00");
    press_keysym(XK_Insert, true);  // the pointer is over the tape: the whole tape
    EXPECT_EQ(selection_text("CLIPBOARD"), "12.00 +\n3.00 = 15.00\nCLEAR\n");
    EXPECT_EQ(tape.marked, 0);
}

// With a decimal comma the tape is drawn and copied as the display is, while its lines keep the point.
TEST(TapeWindow, DecimalCommaDrawnAndCopied) {
    app_start_with({}, "800x900x24", [](Display* dpy) { put_resources(dpy, "ciphrona.decimalSeparator:\t,\n"); });
    show_tape();
    type_keys("12+3=\x7f");
    ASSERT_EQ(tape.made, 3);
    click_in_tape(tape_text_x() + 2, tape_line_baseline(1) - 4);
    EXPECT_EQ(selection_text("PRIMARY"), "15,00");
    press_keysym(XK_Insert, true);
    EXPECT_EQ(selection_text("CLIPBOARD"), "12,00 +\n3,00 = 15,00\nCLEAR\n");
    EXPECT_STREQ(tape.lines[1].text, "3.00 = 15.00");
}

// The wheel and Page Up/Down over the tape scroll it, held between the newest and the oldest lines;
// a new line brings the newest back.
TEST(TapeWindow, WheelAndPageKeysScroll) {
    app_start({}, "800x900x24");
    show_tape();
    for (int i = 0; i < 30; i++) type_keys("1+");
    ASSERT_EQ(tape.made, 30);
    const int visible = tape_visible_lines();
    point_in_tape(20, 20);
    ASSERT_TRUE(pump_until([] { return tape.pointer_inside; }));
    struct Step {
        int button;     // 4 or 5, or 0 for a key
        KeySym keysym;
        int scrolled;   // after it
    };
    const Step steps[] = {
        {4, 0, 3},
        {4, 0, 6},
        {5, 0, 3},
        {0, XK_Next, 0},
        {0, XK_Prior, visible - 1},
        {0, XK_Prior, 30 - visible},  // no further than the oldest line
        {4, 0, 30 - visible},
        {5, 0, 30 - visible - 3},
    };
    for (const Step& step : steps) {
        if (step.button != 0)
            click_in_tape(20, 20, step.button);
        else
            press_keysym(step.keysym);
        EXPECT_EQ(tape.scrolled, step.scrolled) << "button " << step.button << " key " << step.keysym;
    }
    type_keys("2=");
    EXPECT_EQ(tape.scrolled, 0);
    // Page keys with the pointer elsewhere are not the tape's.
    queue_pointer_move(150, 200);
    app_pump();
    ASSERT_TRUE(pump_until([] { return !tape.pointer_inside; }));
    click_in_tape(20, 20, 4);
    queue_pointer_move(150, 200);
    app_pump();
    ASSERT_TRUE(pump_until([] { return !tape.pointer_inside; }));
    press_keysym(XK_Next);
    EXPECT_EQ(tape.scrolled, 3);
}

// The resource shows the tape at start; at scale 2 it is twice as large and its lines twice as far apart.
TEST(TapeWindow, ResourceAndScaleTwo) {
    app_start_with({"-s", "2"}, "1400x1400x24", [](Display* dpy) { put_resources(dpy, "ciphrona.tape:\ttrue\n"); });
    ASSERT_TRUE(pump_until([] { return map_state(tape.window) == IsViewable; }));
    EXPECT_TRUE(tape_recording);
    focus_panel();
    WindowPosition at = window_position(test_display(), tape.window);
    EXPECT_EQ(at.width, 618u);
    EXPECT_EQ(at.height, 400u);
    type_keys("7x6=");
    ASSERT_EQ(tape.made, 2);
    EXPECT_EQ(tape_line_baseline(1) - tape_line_baseline(0), 30);
    EXPECT_TRUE(pump_until([] { return black_in_rows(tape_line_baseline(1) - 20, tape_line_baseline(1) + 4) > 40; }));
    EXPECT_EQ(black_in_rows(tape_line_baseline(2) - 20, tape_window_height()), 0);
}

// Under openbox the tape has the register window's identity and goes below the panel; the window
// manager's close hides it, and F2 brings it back.
TEST(TapeWindow, IdentityUnderOpenbox) {
    pid_t window_manager = -1;
    app_start_with({}, "800x900x24", [&](Display* dpy) {
        put_resources(dpy, "ciphrona.tape:\ton\n");
        window_manager = start_window_manager(DisplayString(dpy));
    });
    ASSERT_TRUE(pump_until([] { return map_state(tape.window) == IsViewable; }));
    Display* dpy = test_display();
    const Window t = tape.window;
    XClassHint panel_class{}, tape_class{};
    ASSERT_TRUE(XGetClassHint(dpy, frontend.panel_window, &panel_class));
    ASSERT_TRUE(XGetClassHint(dpy, t, &tape_class));
    EXPECT_STREQ(tape_class.res_name, panel_class.res_name);
    EXPECT_STREQ(tape_class.res_class, "Ciphrona");
    XFree(panel_class.res_name), XFree(panel_class.res_class), XFree(tape_class.res_name), XFree(tape_class.res_class);
    Window owner = None;
    EXPECT_TRUE(XGetTransientForHint(dpy, t, &owner));
    EXPECT_EQ(owner, frontend.panel_window);
    EXPECT_EQ(read_property(dpy, t, "_NET_WM_NAME").bytes, "ciphrona tape");
    EXPECT_EQ(property_atom_names(dpy, t, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"});
    std::vector<std::string> protocols = property_atom_names(dpy, t, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());
    EXPECT_TRUE(pump_until([&] {
        std::vector<std::string> state = property_atom_names(dpy, t, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR") != state.end();
    }));
    EXPECT_EQ(property_longs(dpy, t, "WM_HINTS").size() >= 9 ? property_longs(dpy, t, "WM_HINTS")[8]
                                                               : 0L,
              static_cast<long>(frontend.panel_window));
    // Below the panel's frame, level with its left edge.
    WindowPosition panel, below;
    EXPECT_TRUE(pump_until([&] {
        panel = frame_position(dpy, frontend.panel_window);
        below = frame_position(dpy, t);
        return below.x == panel.x && below.y >= panel.y + static_cast<int>(panel.height);
    })) << "panel frame " << panel.x << "," << panel.y << " " << panel.width << "x" << panel.height << ", tape frame "
        << below.x << "," << below.y;
    // The close button hides it.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = t;
    close.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[1] = 2;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
    XSync(dpy, False);
    EXPECT_TRUE(pump_until([&] { return map_state(t) == IsUnmapped; }));
    EXPECT_FALSE(tape.shown);
    press_keysym(XK_F2);
    EXPECT_TRUE(pump_until([&] { return map_state(t) == IsViewable; }));
    stop_process(window_manager);
}

// Lines added at the bottom of a full window move the others up within the server and draw only
// themselves: the pixels are a whole repaint's, with a marked line among them, an error, a clear and
// long lines, at scale 1 and 2.
TEST(TapeWindow, LinesAddedLeaveTheSamePixelsAsARepaint) {
    const RepaintRow rows[] = {
        // name                        keys                                          click
        {"fewer lines than fit",       "12+3=",                                      -1},
        {"the window filled",          "1+2+3+4+5+6+7+8+9+",                         -1},
        {"past the bottom",            "1+2+3+4+5+6+7+8+9=",                         -1},
        {"a marked line moves up",     "7x6=2+",                                     5},
        {"the marked line leaves",     "1+2+3+4+5+6+7+8+9+1+2+3+4+5+",               -1},
        {"an error and a clear",       "1/0=\x7f" "2S",                               -1},
        {"long lines",                 "123456789012x987654321098=S",                -1},
    };
    app_start({}, "800x900x24");
    show_tape();
    ASSERT_TRUE(pump_until([] { return tape.unobscured; }));
    expect_lines_drawn_as_a_repaint(rows, std::size(rows));
    EXPECT_TRUE(tape.unobscured);
}

TEST(TapeWindow, LinesAddedAtScaleTwoLeaveTheSamePixelsAsARepaint) {
    const RepaintRow rows[] = {
        // name                        keys                                          click
        {"past the bottom",            "1+2+3+4+5+6+7+8+9+1+2+3+4+5=",               -1},
        {"a marked line moves up",     "7x6=2+",                                     3},
    };
    app_start_with({"-s", "2"}, "1400x1400x24", [](Display*) {});
    show_tape();
    ASSERT_TRUE(pump_until([] { return tape.unobscured; }));
    expect_lines_drawn_as_a_repaint(rows, std::size(rows));
}
