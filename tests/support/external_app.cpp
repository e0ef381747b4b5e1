// The real program binary on a private X server, driven through XTEST.
#include "program_drive.h"  // first: it brings gtest in ahead of the X headers
#include "external_app.h"
#include "window_props.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>

namespace {

// Aborts the whole test process, so code after a failed check never runs.
void fail(const std::string& what) {
    std::fprintf(stderr, "test support: %s\n", what.c_str());
    std::abort();
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Does not insist on a panel: when the wait finds no window, external_panel_viewable reports it,
// while external_start keeps looking.
ExternalApp external_launch(const std::string& path, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
    ExternalApp app;
    app.server = start_xserver("800x600x24");
    app.display = XOpenDisplay(app.server.display.c_str());
    if (!app.display) fail("cannot open the test connection to " + app.server.display);
    app.program = spawn_on(app.server, path, args, env);
    app.panel = wait_for_window_named(app.display, "ciphrona");
    return app;
}

::testing::AssertionResult external_panel_viewable(const ExternalApp& app) {
    if (app.panel == None) return ::testing::AssertionFailure() << "the program made no panel";
    if (!wait_until([&] { return viewable(app.display, app.panel); }))
        return ::testing::AssertionFailure() << "the panel did not become viewable";
    return ::testing::AssertionSuccess();
}

ExternalApp external_start(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    ExternalApp app = external_launch(path, args, env);

    // The panel appears, mapped, and is painted (the keypad has many colours; a bare window has one).
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (!app.panel) app.panel = find_window_named(app.display, "ciphrona");
        if (app.panel && viewable(app.display, app.panel)) {
            std::vector<unsigned long> pixels = external_grab(app, 309, 387);
            std::set<unsigned long> colours(pixels.begin(), pixels.end());
            if (colours.size() > 4) break;
        }
        usleep(10000);
    }
    // Only a missing or unviewable panel is fatal; running out of time with few colours is not.
    // Finishing the program here collects its error output for the message.
    if (!app.panel || !viewable(app.display, app.panel))
        fail("the panel window did not appear; the program wrote: " + external_finish(app, 0).err);

    // Pointer and keyboard focus on the panel, as when a user works it.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(app.display, app.panel, DefaultRootWindow(app.display), 150, 20, &x, &y, &child);
    XTestFakeMotionEvent(app.display, DefaultScreen(app.display), x, y, CurrentTime);
    // Key events go to the focus window, and X rejects focus on a window that is not viewable, so
    // this has to follow the wait above.
    XSetInputFocus(app.display, app.panel, RevertToPointerRoot, CurrentTime);
    XSync(app.display, False);
    return app;
}

void external_type(ExternalApp& app, const std::string& keys) {
    for (unsigned char c : keys) {
        if (!fake_character(app.display, c)) fail("no key code for character " + std::to_string(c));
        // Shows only that the server has taken the key; the program handles it in its own time.
        XSync(app.display, False);
    }
}

std::vector<unsigned long> external_grab(ExternalApp& app, int width, int height) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(app.display, app.panel, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // An empty vector tells the caller that the panel could not be read.
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    // Stored row by row, so pixel (x, y) is at index y * width + x; the mask keeps the low 24
    // bits.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

RunResult external_finish(ExternalApp& app, int timeout_seconds) {
    // Recorded so that external_stop does not wait for the same program twice.
    app.finished = true;
    return wait_program(app.program, timeout_seconds);
}

// Ends the program first, then the connection, then the server both depend on. Clearing display
// keeps a second call from closing it again.
void external_stop(ExternalApp& app) {
    if (!app.finished) external_finish(app, 0);
    if (app.display) XCloseDisplay(app.display);
    app.display = nullptr;
    stop_xserver(app.server);
}
