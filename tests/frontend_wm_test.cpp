// The panel under a real window manager (openbox): OFF, -Wi, MEM, KEYS and Ctrl-L.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/panel_drawing.h"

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
        for (int y = 3 * 57 + 68; y < 3 * 57 + 85; y++)
            for (int x = 49 + 17; x < 49 + 47; x++) pixels += static_cast<char>(XGetPixel(image, x, y) & 0xff);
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
