// The program's own start-up and event handling run inside a test process against a private X server.
#pragma once

#include "calculator.h"
#include "window_props.h"
#include "xserver.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

// Start a private X server with `screen`, then the program's start-up sequence with `args`
// (the program name is added in front). Once per test process.
void app_start(const std::vector<std::string>& args = {}, const char* screen = "800x600x24");
// The same, running `before` with the test's own connection once the server is up and before the
// program's start-up (to set root-window properties, take colours, start a window manager).
void app_start_with(const std::vector<std::string>& args, const char* screen,
                    const std::function<void(Display*)>& before);
// The server the program runs on.
const XServer& app_server();
// A second client connection of the test's own, used for XTEST input and reading pixels.
Display* test_display();

// Hand every event the server has for the program to its event handling, until none is left.
void app_pump();

// Type characters as real key presses through XTEST (control characters with Control), then pump.
void type_keys(const std::string& keys);
// Click a mouse button at panel coordinates through XTEST, then pump.
void click_at(int x, int y, int button = 1);
void move_pointer(int x, int y);
void button_event(int button, bool down);
// The same input as move_pointer and button_event, sent to the server without handing the program
// anything: a sequence queued this way is all done, as far as the server's pointer state goes, by the
// time the program handles its first event (a right press on a key with a digit menu then finds its
// button already up and opens no menu that would wait for a release).
void queue_pointer_move(int x, int y);
void queue_button_event(int button, bool down);
// Hand the program's events to its event handling one at a time, up to and including the first
// press (down) or release of `button`; false when none came. The events after it stay queued.
bool app_pump_through(int button, bool down);

// The panel's pixels as the server holds them.
XImage* grab_panel();
unsigned long panel_pixel(int x, int y);
// The colour of one panel pixel.
Rgb panel_rgb(int x, int y);
// The digit menu has been opened and is mapped now.
bool menu_mapped();
// Pixels of one value in a rectangle of the panel.
int count_pixels(int x, int y, int width, int height, unsigned long pixel);

// A further connection to the program's server, for a second "user" acting on a thread of its own
// while the test's thread is inside the program's event handling (call XInitThreads() before app_start).
Display* open_test_connection();
// Runs `work` on this thread. Should it not have returned within timeout_ms, `rescue` runs on a thread
// of its own, to end a wait inside `work` (with a connection of its own); true when it had to.
bool needed_rescue(const std::function<void()>& work, const std::function<void()>& rescue, int timeout_ms);
// The root-relative outer geometry of a viewable child of the root window.
struct WindowPlace {
    Window window = 0;
    int x = 0, y = 0;                // of the inside's top-left corner, on the root window
    int width = 0, height = 0;       // inside size
};
// Waits (bounded) until a viewable child of the root named `name` exists on `dpy`.
bool wait_for_named_window(Display* dpy, const char* name, int timeout_ms, WindowPlace* place);
