// In-process program runs for the tests.
#include "program_drive.h"  // first: it brings gtest in ahead of the X headers
#include "app.h"

#include "config/startup.h"
#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/key_processing.h"
#include "engine/number_entry.h"
#include "frontend/digit_chooser.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/panel_drawing.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

XServer server;
Display* test_dpy = nullptr;
std::vector<std::string> saved_args;

void stop_server_at_exit() { stop_xserver(server); }

}  // namespace

void app_start(const std::vector<std::string>& args, const char* screen) { app_start_with(args, screen, {}); }

// The order matters: the server must run before DISPLAY can name it, and before has to act on the
// root window ahead of start_program. The first pump then leaves the program with its start-up
// events handled.
void app_start_with(const std::vector<std::string>& args, const char* screen,
                    const std::function<void(Display*)>& before) {
    server = start_xserver(screen);
    std::atexit(stop_server_at_exit);
    setenv("DISPLAY", server.display.c_str(), 1);
    test_dpy = XOpenDisplay(server.display.c_str());
    if (!test_dpy) {
        std::fprintf(stderr, "cannot open test connection\n");
        std::abort();
    }
    if (before) before(test_dpy);
    saved_args.clear();
    saved_args.push_back("ciphrona");
    saved_args.insert(saved_args.end(), args.begin(), args.end());
    // argv points into the strings of saved_args, so both outlive this call for a program that
    // keeps the pointers. saved_args is complete before the first data() is taken, since growing
    // it could move the strings.
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& a : saved_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    start_program(static_cast<int>(saved_args.size()), argv.data());
    app_pump();
}

const XServer& app_server() { return server; }
Display* test_display() { return test_dpy; }

void app_pump() {
    Display* dpy = frontend.connection;
    if (!dpy) return;
    for (;;) {
        // The first XSync makes the server carry out the test's input; the second, a round trip on
        // the program's connection, brings the resulting events into its queue. Swapped, input
        // just sent could be missed.
        XSync(test_dpy, False);
        XSync(dpy, False);
        // Handling events can cause new ones, so the loop ends only when a fresh pair of syncs
        // brings nothing.
        if (!events_queued()) break;
        while (events_queued()) dispatch_event(next_event());
    }
}

// Bypasses the server's input path and pumps once after all the presses, not after each. An empty
// string still pumps.
void press_keys(const std::string& keys) {
    for (unsigned char c : keys) press_button(find_button(c));
    app_pump();
}

std::string item(int which) { return ITEM_SLOTS[which].text; }

void type_keys(const std::string& keys) {
    for (unsigned char c : keys) {
        if (!fake_character(test_dpy, c)) {
            std::fprintf(stderr, "no key code for character %d\n", c);
            std::abort();
        }
        app_pump();
    }
}

void queue_pointer_move(int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    // XTEST moves the pointer in root coordinates, so the panel position is translated first;
    // child is required by the call and not used.
    XTranslateCoordinates(test_dpy, frontend.panel_window, DefaultRootWindow(test_dpy), x, y, &root_x,
                          &root_y, &child);
    XTestFakeMotionEvent(test_dpy, DefaultScreen(test_dpy), root_x, root_y, CurrentTime);
    XSync(test_dpy, False);
}

void queue_button_event(int button, bool down) {
    XTestFakeButtonEvent(test_dpy, static_cast<unsigned>(button), down, CurrentTime);
    XSync(test_dpy, False);
}

void move_pointer(int x, int y) {
    queue_pointer_move(x, y);
    app_pump();
}

void button_event(int button, bool down) {
    queue_button_event(button, down);
    app_pump();
}

bool app_pump_through(int button, bool down) {
    Display* dpy = frontend.connection;
    if (!dpy) return false;
    XSync(test_dpy, False);
    XSync(dpy, False);
    XEvent head;
    while (peek_next_event(&head)) {
        // Judged before dispatching, because next_event takes the event off the queue. The type
        // test comes first, as xbutton is valid only for button events.
        bool wanted = head.type == (down ? ButtonPress : ButtonRelease) &&
                      head.xbutton.button == static_cast<unsigned>(button);
        dispatch_event(next_event());
        if (wanted) return true;
    }
    return false;
}

// Each stage is pumped before the next is sent, so a press whose handling waits for the release
// would wait here for one not yet sent.
void click_at(int x, int y, int button) {
    move_pointer(x, y);
    button_event(button, true);
    button_event(button, false);
}

XImage* grab_panel() {
    // The drawing comes over the program's connection and the read over the test's, so the drawing
    // must be finished first. The caller frees the image with XDestroyImage.
    XSync(frontend.connection, False);
    return XGetImage(test_dpy, frontend.panel_window, 0, 0, 309, 387, AllPlanes, ZPixmap);
}

unsigned long panel_pixel(int x, int y) {
    XImage* image = XGetImage(test_dpy, frontend.panel_window, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

Rgb panel_rgb(int x, int y) { return pixel_rgb(test_dpy, panel_pixel(x, y)); }

bool menu_mapped() {
    if (digit_menu_window() == 0) return false;  // never opened
    XWindowAttributes attributes;
    XGetWindowAttributes(test_dpy, digit_menu_window(), &attributes);
    return attributes.map_state != IsUnmapped;
}

int count_pixels(int x, int y, int width, int height, unsigned long pixel) {
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_dpy, frontend.panel_window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    int count = 0;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            if (XGetPixel(image, i, j) == pixel) count++;
    XDestroyImage(image);
    return count;
}

Display* open_test_connection() { return XOpenDisplay(server.display.c_str()); }

bool wait_for_named_window(Display* dpy, const char* name, int timeout_ms, WindowPlace* place) {
    // Counts only the sleeps, so the real wait can be longer; a timeout of 0 still looks once.
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; i++) {
                char* window_name = nullptr;
                XWindowAttributes attributes;
                if (!XFetchName(dpy, children[i], &window_name)) continue;
                bool same = std::string(window_name) == name;
                XFree(window_name);
                if (!same || !XGetWindowAttributes(dpy, children[i], &attributes)) continue;
                if (attributes.map_state != IsViewable) continue;
                place->window = children[i];
                // The attributes give the outer corner; adding the border width gives the inside
                // corner, 11 for a window at 10 with a border of 1.
                place->x = attributes.x + attributes.border_width;
                place->y = attributes.y + attributes.border_width;
                place->width = attributes.width;
                place->height = attributes.height;
                found = true;
            }
            if (children) XFree(children);
        }
        if (found) return true;
        usleep(10000);
    }
    return false;
}

bool needed_rescue(const std::function<void()>& work, const std::function<void()>& rescue, int timeout_ms) {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false, rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a work that ends before this thread starts waiting, as well as
        // spurious wake-ups.
        if (done.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return returned; })) return;
        rescued = true;
        // Released before the rescue, so that the other thread can set returned while rescue is
        // still running.
        lock.unlock();
        rescue();
    });
    work();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    done.notify_one();
    // After the join nothing else touches rescued or the other locals the thread captured by
    // reference.
    watchdog.join();
    return rescued;
}
