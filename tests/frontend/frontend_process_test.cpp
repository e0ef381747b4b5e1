// The real program as a child process: the display it could not open, the keys and requests that end it,
// and the loss of its display.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"
#include "support/xserver.h"
#include "support/key_points.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The shipped help file, so that the program has nothing to say about a missing one.
const std::string HELP_FILE = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";

// A test's own connection to a private server, closed at the end of the test.
struct Session {
    XServer server;
    Display* dpy = nullptr;
    pid_t window_manager = -1;
    explicit Session(bool with_window_manager = false) {
        server = start_xserver("800x600x24");
        dpy = XOpenDisplay(server.display.c_str());
        if (with_window_manager) window_manager = start_window_manager(server.display);
    }
    ~Session() {
        if (dpy) XCloseDisplay(dpy);
        stop_process(window_manager);
        stop_xserver(server);
    }
};

// Start the real program on the session's server and wait until its panel is on the screen.
Window start_panel(Session& session, ChildProcess& child, const std::vector<std::string>& args = {}) {
    std::vector<std::string> words = {"-h", HELP_FILE};
    words.insert(words.end(), args.begin(), args.end());
    child = spawn_on(session.server, CIPHRONA_BINARY, words);
    Window panel = wait_for_window_named(session.dpy, "ciphrona");
    if (panel == None) return None;
    wait_until([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(session.dpy, panel, &attributes) && attributes.map_state == IsViewable;
    });
    return panel;
}

// Put the pointer at panel coordinates.
void pointer_to(Display* dpy, Window panel, int x, int y) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(dpy, panel, DefaultRootWindow(dpy), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
    XSync(dpy, False);
}

void type_character(Display* dpy, char c) {
    KeySym sym = static_cast<unsigned char>(c);
    KeyCode code = XKeysymToKeycode(dpy, sym);
    ASSERT_NE(code, 0) << "character " << c;
    bool shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym;
    KeyCode shift_code = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(dpy, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy, shift_code, False, CurrentTime);
    XSync(dpy, False);
}

void click(Display* dpy, Window panel, int x, int y) {
    pointer_to(dpy, panel, x, y);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}


}  // namespace

TEST(ProgramProcess, CouldNotOpenDisplayNamesTheDisplayTried) {
    struct Row {
        std::vector<std::string> args, env;
        std::string named;
    };
    const Row rows[] = {
        {{"-h", HELP_FILE, "-d", ":999"}, {"DISPLAY=:998"}, ":999"},
        {{"-h", HELP_FILE}, {"DISPLAY=:998"}, ":998"},
        {{"-d", ":997", "-h", HELP_FILE}, {"DISPLAY"}, ":997"},
        {{"-h", HELP_FILE}, {"DISPLAY"}, ""},
    };
    for (const Row& row : rows) {
        RunResult result = run_program(CIPHRONA_BINARY, row.args, row.env);
        EXPECT_EQ(result.status, 1) << "display " << row.named;
        EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": Couldn't open display " + row.named + "\n")
            << "display " << row.named;
    }
}

TEST(ProgramProcess, QuitKeysAndTheQuitFaceEndWithStatusZero) {
    Session session;
    ASSERT_NE(session.dpy, nullptr);
    struct Row {
        const char* how;
        char key;  // typed, or 0 for a click on the QUIT face
    };
    const Row rows[] = {{"q typed", 'q'}, {"Q typed", 'Q'}, {"QUIT clicked", 0}};
    for (const Row& row : rows) {
        ChildProcess child;
        Window panel = start_panel(session, child);
        ASSERT_NE(panel, static_cast<Window>(None)) << row.how;
        if (row.key) {
            pointer_to(session.dpy, panel, 150, 15);  // keys go to the window under the pointer
            type_character(session.dpy, row.key);
        } else {
            click(session.dpy, panel, 30, key_y(5, 10));  // QUIT: upper face of key (5, 0)
        }
        RunResult result = wait_program(child);
        EXPECT_EQ(result.status, 0) << row.how;
        EXPECT_EQ(result.err, "") << row.how;
        // QUIT destroys the panel before it exits.
        EXPECT_TRUE(wait_until([&] { return find_window_named(session.dpy, "ciphrona") == None; })) << row.how;
    }
}

TEST(ProgramProcess, DeleteRequestEndsWithStatusZeroUnderAWindowManager) {
    Session session(true);
    ASSERT_NE(session.dpy, nullptr);
    ChildProcess child;
    Window panel = start_panel(session, child);
    ASSERT_NE(panel, static_cast<Window>(None));
    auto state_is = [&](long wanted) {
        return wait_until([&] {
            std::vector<long> state = property_longs(session.dpy, panel, "WM_STATE");
            return !state.empty() && state[0] == wanted;
        });
    };
    ASSERT_TRUE(state_is(NormalState)) << "the window manager did not take the panel";
    // Another protocol message changes nothing: the OFF key still works after it.
    send_protocol_message(session.dpy, panel, "WM_TAKE_FOCUS");
    click(session.dpy, panel, 30, key_y(5, 40));  // OFF: lower face of key (5, 0)
    EXPECT_TRUE(state_is(IconicState)) << "OFF did not iconify the panel";
    send_protocol_message(session.dpy, panel, "WM_DELETE_WINDOW");
    RunResult result = wait_program(child);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(ProgramProcess, LosingTheDisplayEndsTheProgramWithAMessage) {
    Session session;
    ASSERT_NE(session.dpy, nullptr);
    ChildProcess child;
    Window panel = start_panel(session, child);
    ASSERT_NE(panel, static_cast<Window>(None));
    XCloseDisplay(session.dpy);
    session.dpy = nullptr;
    stop_xserver(session.server);
    RunResult result = wait_program(child, 20);
    EXPECT_NE(result.status, 0);
    EXPECT_LT(result.status, 128) << "the program did not end by itself";
    EXPECT_NE(result.err, "");
}

// Started with some of its standard streams closed, the program still comes up when it has something
// to say after connecting (a Scale resource out of range, the bitmap-font fallback at scale 2): the
// message must not go into the X connection that took the lowest free descriptor. No help file is
// found, so that nothing else takes that descriptor first.
TEST(ProgramProcess, StartsWithStandardStreamsClosed) {
    const std::string dir = make_scratch_directory("ciphrona-closed-");
    write_scratch_file(dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    struct Row {
        const char* what;
        std::vector<int> closed;
        std::vector<std::string> args;
        const char* resources;  // RESOURCE_MANAGER, or null for none
    };
    const Row rows[] = {
        {"standard error closed, Scale out of range", {2}, {}, "ciphrona.Scale:\t9\n"},
        {"all three closed, Scale out of range", {0, 1, 2}, {}, "ciphrona.Scale:\t0\n"},
        {"standard error closed, bitmap fonts at -s 2", {2}, {"-s", "2"}, nullptr},
        {"all three closed, bitmap fonts at -s 2", {0, 1, 2}, {"-s", "2"}, nullptr},
    };
    for (const Row& row : rows) {
        Session session;
        ASSERT_NE(session.dpy, nullptr);
        if (row.resources != nullptr)
            XChangeProperty(session.dpy, DefaultRootWindow(session.dpy), XA_RESOURCE_MANAGER, XA_STRING, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(row.resources),
                            static_cast<int>(std::strlen(row.resources)));
        XSync(session.dpy, False);
        std::vector<std::string> words = {CIPHRONA_BINARY, "-h", dir + "/none.hel"};
        words.insert(words.end(), row.args.begin(), row.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", session.server.display.c_str(), 1);
            setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
            setenv("HOME", dir.c_str(), 1);
            for (int fd : row.closed) close(fd);
            execv(CIPHRONA_BINARY, argv.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        Window panel = None;
        bool viewable = wait_until([&] {
            panel = find_window_named(session.dpy, "ciphrona");
            XWindowAttributes attributes;
            return panel != None && XGetWindowAttributes(session.dpy, panel, &attributes) &&
                   attributes.map_state == IsViewable;
        });
        EXPECT_TRUE(viewable) << row.what;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << row.what << ": the program ended";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}
