// The real program when its surroundings fail: the X server killed under it, a window manager
// that comes and goes while it runs, no window manager at all, and a memcheck run of a session.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/external_app.h"
#include "support/program_drive.h"
#include "support/window_props.h"
#include "support/xserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string HELP_FILE = CIPHRONA_SOURCE_DIR "/data/ciphrona.hel";

// Under a window manager the keyboard goes where it puts the focus: a click on the panel's margin
// left of the keys (no key, and not the display strip, where a press copies the number) has it
// give the panel the focus, as a user would; then wait until it did.
bool focus_by_click(Display* dpy, Window panel) {
    return wait_until([&] {
        int x0, y0;
        panel_origin(dpy, panel, &x0, &y0);
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + 5, y0 + 200, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        return wait_until(
            [&] {
                Window focus;
                int revert;
                XGetInputFocus(dpy, &focus, &revert);
                return focus == panel;
            },
            500);
    });
}

// Type keys to where the focus is (the panel, after focus_by_click) and wait for the display.
::testing::AssertionResult type_to_focus(Display* dpy, Window panel, const std::string& keys,
                                         const std::string& expected) {
    for (unsigned char c : keys)
        if (!fake_character(dpy, c)) return ::testing::AssertionFailure() << "no key for character " << int(c);
    XSync(dpy, False);
    std::string why;
    if (wait_until([&] { return display_shows(dpy, panel, expected, &why); }))
        return ::testing::AssertionSuccess();
    if (std::getenv("CIPHRONA_FAULT_SHOTS"))  // set it to keep a screenshot of the failure
        std::system((std::string("DISPLAY=") + XDisplayString(dpy) + " import -window root fault-shot.png").c_str());
    return ::testing::AssertionFailure() << "after " << keys << " the display is not " << expected << ": " << why;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Killing the server: the program notices the lost connection, says so and ends by itself with a
// non-zero status, promptly and without spinning, whatever it was doing.
TEST(HardeningFaults, ServerKilledUnderTheProgram) {
    struct Row {
        const char* what;
        int signal;
        std::string keys_before;  // typed and processed before the kill
        bool stream;              // keys still streaming in when the server dies
    };
    const Row rows[] = {
        {"idle, SIGKILL", SIGKILL, "", false},
        {"idle, SIGTERM", SIGTERM, "", false},
        {"help shown, SIGKILL", SIGKILL, "?", false},
        {"register window shown, SIGKILL", SIGKILL, "M", false},
        {"keys streaming in, SIGKILL", SIGKILL, "", true},
    };
    for (const Row& row : rows) {
        XServer server = start_xserver("800x600x24");
        Display* dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr) << row.what;
        ChildProcess child = spawn_on(server, CIPHRONA_BINARY, {"-h", HELP_FILE});
        Window panel = wait_for_window_named(dpy, "ciphrona");
        ASSERT_NE(panel, static_cast<Window>(None)) << row.what;
        ASSERT_TRUE(type_and_expect(dpy, panel, "\x7f" "2+3=", "5.00")) << row.what;
        focus_window(dpy, panel);
        for (unsigned char c : row.keys_before) fake_character(dpy, c);
        XSync(dpy, False);
        if (row.stream)
            for (int i = 0; i < 3000; i++) fake_character(dpy, static_cast<unsigned char>("123+*=M"[i % 7]));
        XCloseDisplay(dpy);  // the test's own connection would die with the server too

        double cpu_before = children_cpu_seconds();
        auto killed = std::chrono::steady_clock::now();
        kill(server.pid, row.signal);
        waitpid(server.pid, nullptr, 0);
        RunResult result = wait_program(child, 20);
        double took = seconds_since(killed);
        double cpu = children_cpu_seconds() - cpu_before;
        EXPECT_NE(result.status, 0) << row.what;
        EXPECT_LT(result.status, 128) << row.what << ": the program did not end by itself (status " << result.status
                                      << ")";
        EXPECT_NE(result.err, "") << row.what << ": no message";
        EXPECT_LT(took, 5.0) << row.what << ": took " << took << " s to end";
        EXPECT_LT(cpu, 5.0) << row.what << ": used " << cpu << " s of CPU over its whole run";
        std::printf("%s: status %d after %.2f s, %.2f s CPU in all: %s", row.what, result.status, took, cpu,
                    result.err.c_str());
    }
}

// A window manager that starts, quits, or is killed while the program runs: the panel stays on the
// screen and the calculator keeps answering.
TEST(HardeningFaults, WindowManagerComesAndGoes) {
    ExternalApp app = external_launch(CIPHRONA_BINARY, {"-h", HELP_FILE});
    ASSERT_TRUE(external_panel_viewable(app));
    Display* dpy = app.display;
    ChildProcess& child = app.program;
    Window panel = app.panel;
    ASSERT_TRUE(type_and_expect(dpy, panel, "\x7f" "2+3=", "5.00")) << "before any window manager";

    struct Step {
        const char* what;
        int stop_signal;  // how the window manager ends: SIGTERM quits it, SIGKILL kills it
        std::string keys, expected;
    };
    const Step steps[] = {
        {"openbox quits", SIGTERM, "\x7f" "7+1=", "8.00"},
        {"openbox killed", SIGKILL, "\x7f" "9-4=", "5.00"},
    };
    for (const Step& step : steps) {
        pid_t wm = start_window_manager(app.server.display);
        ASSERT_TRUE(wait_until([&] {
            std::vector<long> state = property_longs(dpy, panel, "WM_STATE");
            return !state.empty() && state[0] == NormalState && viewable(dpy, panel);
        })) << step.what << ": the window manager did not take the panel";
        // The window manager has framed the panel once it set the frame extents and the panel
        // stays where it is.
        int last_x = -1, last_y = -1, same = 0;
        ASSERT_TRUE(wait_until([&] {
            if (property_longs(dpy, panel, "_NET_FRAME_EXTENTS").empty()) return false;
            int x, y;
            panel_origin(dpy, panel, &x, &y);
            same = x == last_x && y == last_y ? same + 1 : 0;
            last_x = x;
            last_y = y;
            return same >= 5;
        })) << step.what << ": the panel does not settle under the window manager";
        ASSERT_TRUE(focus_by_click(dpy, panel)) << step.what << ": openbox did not give the panel the focus";
        ASSERT_TRUE(type_to_focus(dpy, panel, "\x7f" "6x7=", "42.00")) << step.what << ": under openbox";
        ASSERT_TRUE(type_to_focus(dpy, panel, "+8=", "50.00")) << step.what << ": under openbox";

        kill(wm, step.stop_signal);
        waitpid(wm, nullptr, 0);
        ASSERT_TRUE(wait_until([&] { return viewable(dpy, panel); })) << step.what << ": the panel left the screen";
        ASSERT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << step.what << ": the program ended";
        EXPECT_TRUE(type_and_expect(dpy, panel, step.keys, step.expected)) << step.what << ": after openbox ended";
    }

    ASSERT_TRUE(click_key(dpy, panel, 'q'));  // the QUIT face
    RunResult result = wait_program(child, 20);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    XCloseDisplay(dpy);
    stop_xserver(app.server);
}

// No window manager at all: the panel maps itself, the register window and OFF (an iconify
// request nobody answers) change nothing for the calculator, exposures repaint it.
TEST(HardeningFaults, NoWindowManagerAtAll) {
    ExternalApp app = external_launch(CIPHRONA_BINARY, {"-h", HELP_FILE});
    ASSERT_TRUE(external_panel_viewable(app));
    Display* dpy = app.display;
    ChildProcess& child = app.program;
    Window panel = app.panel;
    EXPECT_TRUE(property_longs(dpy, panel, "WM_STATE").empty()) << "no window manager should have set WM_STATE";
    ASSERT_TRUE(type_and_expect(dpy, panel, "\x7f" "12/4=", "3.00"));
    ASSERT_TRUE(type_and_expect(dpy, panel, "o" "M", "3.00")) << "OFF without a window manager";
    EXPECT_TRUE(viewable(dpy, panel)) << "OFF took the panel off the screen without a window manager";

    // A window over the panel comes and goes; the panel is repainted.
    WindowPosition where = window_position(dpy, panel);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), where.x, where.y, 309, 387, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    XUnmapWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(type_and_expect(dpy, panel, "", "3.00")) << "after an exposure";
    EXPECT_TRUE(type_and_expect(dpy, panel, "+1=", "4.00"));

    focus_window(dpy, panel);
    fake_character(dpy, 'q');
    XSync(dpy, False);
    RunResult result = wait_program(child, 20);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    XCloseDisplay(dpy);
    stop_xserver(app.server);
}
