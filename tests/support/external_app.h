// The real program binary run as a separate process on a private X server, worked through XTEST and
// read back from the server's pixels; for tests of what is installed, not of the code in this process.
#pragma once

#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "xserver.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct ExternalApp {
    XServer server;              // the private X server the program runs on
    Display* display = nullptr;  // the test's own connection to it
    ChildProcess program;        // the program, with its standard error
    bool finished = false;       // external_finish has collected it
    Window panel = 0;            // its panel window, once found
};

// Start a private X server, the test's own connection to it, and `path` there with `args` and the
// environment additions `env`; waits (bounded) for its panel window to exist, and nothing more (panel
// 0 when none came).
ExternalApp external_launch(const std::string& path, const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {});
// Success when external_launch found the panel and it became viewable within the bound.
::testing::AssertionResult external_panel_viewable(const ExternalApp& app);
// Start a private X server, then `path` with `args` and the environment additions `env` ("NAME=value",
// or "NAME" to remove it), DISPLAY set to the server. Waits (bounded) until the panel window named
// "ciphrona" is mapped and has been painted, then puts the pointer and the keyboard focus on it.
ExternalApp external_start(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {});
// Type characters as real key presses through XTEST (control characters with Control), then XSync.
void external_type(ExternalApp& app, const std::string& keys);
// The panel's pixels as the server holds them, as 0xRRGGBB on the 24-bit test screen.
std::vector<unsigned long> external_grab(ExternalApp& app, int width, int height);
// Wait (bounded) for the program to exit: its exit status and standard error (killed after the
// timeout).
RunResult external_finish(ExternalApp& app, int timeout_seconds = 10);
// Stop the program (if not finished) and the server.
void external_stop(ExternalApp& app);
