// A long random session on the real program: seeded random key presses, clicks of all three
// buttons, drags and exposures through XTEST on a private server; afterwards the program still
// adds correctly, as its display strip shows.
// CIPHRONA_SOAK_SEED and CIPHRONA_SOAK_ACTIONS change the seed and the length of the session,
// CIPHRONA_SOAK_SCREEN the server's screen ("WxHxD").
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/program_drive.h"
#include "support/window_props.h"
#include "support/xserver.h"

#include "engine/calc_state.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The key characters of every row, less those that end the program or iconify the panel
// ("q", "Q", "o"), and a few characters that no row carries.
std::string soak_characters() {
    std::string keys;
    for (const ButtonDef& b : BUTTONS)
        if (b.key != 'q' && b.key != 'Q' && b.key != 'o') keys += static_cast<char>(b.key);
    keys += "Zw ";
    return keys;
}

// CPU time the process has used, in nanoseconds, and whether it is sleeping.
bool process_sleeping(pid_t pid, unsigned long long* cpu_ns) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/schedstat", static_cast<int>(pid));
    std::FILE* f = std::fopen(name, "r");
    if (!f) return false;
    int got = std::fscanf(f, "%llu", cpu_ns);
    std::fclose(f);
    std::snprintf(name, sizeof name, "/proc/%d/stat", static_cast<int>(pid));
    f = std::fopen(name, "r");
    if (!f) return false;
    char state = '?';
    got += std::fscanf(f, "%*d (%*[^)]) %c", &state);
    std::fclose(f);
    return got == 2 && state == 'S';
}

// Pacing only: wait (a bounded time) until the program sleeps without using CPU, i.e. has worked
// through the events sent so far. Xlib searches its whole queue for exposures before each event,
// so a long backlog would make every event slower; the result of the session does not depend on
// this wait, only its speed does.
void wait_until_idle(pid_t pid) {
    unsigned long long before = 0, after = 0;
    for (int i = 0; i < 5000; i++) {
        bool sleeping_before = process_sleeping(pid, &before);
        usleep(500);
        if (sleeping_before && process_sleeping(pid, &after) && before == after) return;
    }
}

// The QUIT/OFF key (row 5, column 0), with its border, which random presses leave alone; a point
// given at scale 1.
bool on_quit_key(int x, int y) { return x >= 8 && x <= 56 && y >= 323 && y <= 379; }

struct Soak {
    Display* dpy = nullptr;
    Window panel = None;
    Window cover = None;
    int scale = 1;  // the program's: points are chosen at scale 1 and sent at this one
    int panel_root_x = 0, panel_root_y = 0;
    std::mt19937 random;

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void pointer_to(int x, int y) {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), panel_root_x + x * scale, panel_root_y + y * scale,
                             CurrentTime);
    }
    void button(int b, bool down) { XTestFakeButtonEvent(dpy, static_cast<unsigned>(b), down, CurrentTime); }

    // A point on the panel away from the QUIT/OFF key.
    void random_point(int* x, int* y) {
        do {
            *x = between(0, 308);
            *y = between(0, 386);
        } while (on_quit_key(*x, *y));
    }
};

// Whether the register window (309 x 200 times the scale) is on the screen.
bool registers_window_shown(Display* dpy, int scale) {
    if (scale == 1) return viewable_register_window(dpy) != None;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return false;
    for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        found = XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width == 309 * scale &&
                a.height == 200 * scale;
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// One session of `actions` random actions from `seed` on a server with `screen`, the program at
// `scale`. The display is read from the strip's pixels at scale 1, from a copy of it at the others.
static void soak_session(const char* screen, unsigned seed, long actions, int scale = 1) {
    SCOPED_TRACE(std::string(screen) + ", seed " + std::to_string(seed) + ", " + std::to_string(actions) +
                 " actions, scale " + std::to_string(scale));
    XServer server = start_xserver(screen);
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    std::string home = "/tmp/ciphrona-soak-XXXXXX";
    ASSERT_NE(mkdtemp(home.data()), nullptr);  // no resource file: the built-in constants
    std::vector<std::string> args = {"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"};
    if (scale != 1) args.insert(args.end(), {"-s", std::to_string(scale)});
    ChildProcess child = spawn_on(server, CIPHRONA_BINARY, args, {"HOME=" + home});
    Window panel = wait_for_window_named(dpy, "ciphrona");
    ASSERT_NE(panel, static_cast<Window>(None));
    auto display_reads = [&](const std::string& text, std::string* why) {
        if (scale == 1) return display_shows(dpy, panel, text, why);
        std::string copied;
        bool same = copied_display(dpy, panel, &copied, 3000) && copied == text;
        if (!same && why != nullptr) *why = "the display copies as \"" + copied + "\"";
        return same;
    };
    ASSERT_TRUE(wait_until([&] { return display_reads("0.00", nullptr); })) << "no 0.00 after start-up";

    Soak soak;
    soak.dpy = dpy;
    soak.panel = panel;
    soak.scale = scale;
    soak.random.seed(seed);
    panel_origin(dpy, panel, &soak.panel_root_x, &soak.panel_root_y);
    WindowPosition where = window_position(dpy, panel);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    soak.cover = XCreateWindow(dpy, DefaultRootWindow(dpy), where.x + 20 * scale, where.y + 10 * scale,
                               static_cast<unsigned>(250 * scale), static_cast<unsigned>(300 * scale), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    focus_window(dpy, panel);
    const std::string keys = soak_characters();

    long presses = 0, clicks = 0, drags = 0, exposures = 0;
    auto started = std::chrono::steady_clock::now();
    for (long n = 0; n < actions; n++) {
        int what = soak.between(0, 99);
        int x, y;
        if (what < 55) {  // a typed key
            ASSERT_TRUE(fake_character(dpy, static_cast<unsigned char>(keys[soak.between(0, keys.size() - 1)])));
            presses++;
        } else if (what < 85) {  // a click of one of the three buttons
            soak.random_point(&x, &y);
            soak.pointer_to(x, y);
            int b = soak.between(1, 3);
            soak.button(b, true);
            soak.button(b, false);
            clicks++;
        } else if (what < 93) {  // a drag, within the panel or out of it
            soak.random_point(&x, &y);
            soak.pointer_to(x, y);
            int b = soak.between(1, 3);
            soak.button(b, true);
            soak.pointer_to(soak.between(-60, 370), soak.between(-60, 450));
            soak.button(b, false);
            focus_window(dpy, panel);
            drags++;
        } else if (what < 97) {  // a second button pressed while the first is held
            soak.random_point(&x, &y);
            soak.pointer_to(x, y);
            int first = soak.between(1, 3), second = soak.between(1, 3);
            soak.button(first, true);
            if (second != first) soak.button(second, true);
            if (second != first && soak.between(0, 1)) soak.button(second, false), soak.button(first, false);
            else {
                soak.button(first, false);
                if (second != first) soak.button(second, false);
            }
            clicks++;
        } else {  // an exposure: a window over the panel comes and goes
            XMapRaised(dpy, soak.cover);
            XUnmapWindow(dpy, soak.cover);
            exposures++;
        }
        if (n % 128 == 0) {
            XSync(dpy, False);
            ASSERT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the program ended after " << n << " actions";
            wait_until_idle(child.pid);
        }
    }
    XSync(dpy, False);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %ld key presses, %ld clicks, %ld drags, %ld exposures sent in %.1f s\n", presses, clicks,
                drags, exposures, seconds);

    // Back to a known state whatever the session left pending: clr ends the error state or is taken
    // by a waiting operation; the digits complete any operation still waiting (a store prefix, help);
    // clr, decimal, accuracy 2, clr. Then OFF, which the session never pressed: without a window
    // manager it only sends its iconify request to the root window, where the test sees it, so
    // that the test knows when the program has worked through every event before it.
    auto type = [&](const std::string& text) {
        for (unsigned char c : text) ASSERT_TRUE(fake_character(dpy, c));
        XSync(dpy, False);
    };
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    Atom change_state = XInternAtom(dpy, "WM_CHANGE_STATE", False);
    auto reset = [&] {
        type("\x7f" "000" "\x7f" "DA2\x7f" "o");
        bool caught_up = false;
        return wait_until(
            [&] {
                XEvent event;
                while (XCheckTypedEvent(dpy, ClientMessage, &event))
                    if (event.xclient.message_type == change_state && event.xclient.window == panel) caught_up = true;
                return caught_up;
            },
            120000);
    };
    ASSERT_TRUE(reset()) << "the program did not work through the session's events";
    double behind = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() - seconds;
    std::printf("soak: the program was done %.1f s after the last event was sent\n", behind);
    // A register that holds an infinite value (a store division by zero) shows "Error", and each
    // repaint of the register window puts the calculator back into the error state, as formatting
    // any value that is not finite does; hide the window (MEM passes the error lock) and reset again.
    if (registers_window_shown(dpy, scale)) {
        type("M");
        ASSERT_TRUE(reset()) << "the program did not take MEM and the reset";
        EXPECT_FALSE(registers_window_shown(dpy, scale));
    }

    std::string why;
    if (scale == 1) {
        if (status_item_shows(dpy, panel, 108, "SCI")) type("\x0e");  // the session left scientific notation on
        type("2+3=");
        EXPECT_TRUE(wait_until([&] { return display_reads("5.00", &why); })) << why;
        EXPECT_TRUE(status_item_shows(dpy, panel, 108, "FIX"));
        EXPECT_TRUE(status_item_shows(dpy, panel, 10, "DEC"));
    } else {
        // The status items are outline text here: a sum in scientific notation shows it was left on.
        type("2+3=");
        std::string copied;
        ASSERT_TRUE(copied_display(dpy, panel, &copied));
        if (copied != "5.00") type("\x0e" "\x7f" "2+3=");
        EXPECT_TRUE(wait_until([&] { return display_reads("5.00", &why); })) << why;
    }
    if (::testing::Test::HasFailure()) {  // keep what the panel showed, for the report
        char command[160];
        std::snprintf(command, sizeof command, "DISPLAY=%s import -window 0x%lx soak-panel-%u.png",
                      server.display.c_str(), panel, seed);
        std::system(command);
    }

    // The program still ends normally.
    type("q");
    RunResult result = wait_program(child, 60);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    XCloseDisplay(dpy);
    stop_xserver(server);
    std::system(("rm -rf '" + home + "'").c_str());
}

TEST(HardeningSoak, RandomSessionThenTheProgramStillAdds) {
    const char* screen = std::getenv("CIPHRONA_SOAK_SCREEN");
    soak_session(screen && *screen ? screen : "800x600x24",
                 static_cast<unsigned>(env_number("CIPHRONA_SOAK_SEED", 20261222)),
                 env_number("CIPHRONA_SOAK_ACTIONS", 100000));
}

// The same, shorter, on an 8-bit screen, where the palette is allocated from a colour map.
TEST(HardeningSoak, EightBitScreen) { soak_session("800x600x8", 20261223, 20000); }

// The same at scale 2, with outline text (and windows of its own at the drawing seam's each).
TEST(HardeningSoak, ScaleTwo) { soak_session("1600x1200x24", 20261224, 20000, 2); }
