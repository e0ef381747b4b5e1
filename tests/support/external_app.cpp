// The real program binary on a private X server, driven through XTEST.
#include "external_app.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void fail(const std::string& what) {
    std::fprintf(stderr, "test support: %s\n", what.c_str());
    std::abort();
}

using Clock = std::chrono::steady_clock;

// The top-level window whose WM_NAME is `name`, or 0.
Window find_named_window(Display* dpy, const char* name) {
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
        char* window_name = nullptr;
        if (XFetchName(dpy, children[i], &window_name) && window_name) {
            if (std::strcmp(window_name, name) == 0) found = children[i];
            XFree(window_name);
        }
    }
    if (children) XFree(children);
    return found;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
}

KeySym keysym_for(unsigned char c, bool* control) {
    *control = false;
    switch (c) {
        case 8: return XK_BackSpace;
        case 13: return XK_Return;
        case 127: return XK_Delete;
        case ' ': return XK_space;
        default: break;
    }
    if (c >= 1 && c <= 26) {
        *control = true;
        return XK_a + (c - 1);
    }
    return c;  // Latin-1 keysyms equal their character codes
}

}  // namespace

ExternalApp external_start(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    ExternalApp app;
    app.server = start_xserver("800x600x24");
    app.display = XOpenDisplay(app.server.display.c_str());
    if (!app.display) fail("cannot open the test connection to " + app.server.display);
    char err_template[] = "/tmp/ciphrona-stderr-XXXXXX";
    int err_fd = mkstemp(err_template);
    if (err_fd < 0) fail("mkstemp");
    app.err_path = err_template;
    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        dup2(err_fd, 2);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        setenv("DISPLAY", app.server.display.c_str(), 1);
        for (const std::string& e : env) {
            std::string::size_type eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(err_fd);
    app.pid = pid;

    // The panel appears, mapped, and is painted (the keypad has many colours; a bare window has one).
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (!app.panel) app.panel = find_named_window(app.display, "ciphrona");
        if (app.panel && viewable(app.display, app.panel)) {
            std::vector<unsigned long> pixels = external_grab(app, 309, 387);
            std::set<unsigned long> colours(pixels.begin(), pixels.end());
            if (colours.size() > 4) break;
        }
        if (waitpid(app.pid, nullptr, WNOHANG) == app.pid) {
            app.pid = -1;
            fail("the program exited before its panel appeared: " + external_stderr(app));
        }
        usleep(10000);
    }
    if (!app.panel || !viewable(app.display, app.panel)) fail("the panel window did not appear");

    // Pointer and keyboard focus on the panel, as when a user works it.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(app.display, app.panel, DefaultRootWindow(app.display), 150, 20, &x, &y, &child);
    XTestFakeMotionEvent(app.display, DefaultScreen(app.display), x, y, CurrentTime);
    XSetInputFocus(app.display, app.panel, RevertToPointerRoot, CurrentTime);
    XSync(app.display, False);
    return app;
}

void external_type(ExternalApp& app, const std::string& keys) {
    Display* dpy = app.display;
    KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    for (unsigned char c : keys) {
        bool with_control;
        KeySym sym = keysym_for(c, &with_control);
        KeyCode code = XKeysymToKeycode(dpy, sym);
        if (code == 0) fail("no key code for character " + std::to_string(c));
        bool with_shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, code, 0, 1) == sym;
        if (with_control) XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        if (with_shift) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (with_shift) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
        if (with_control) XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        XSync(dpy, False);
    }
}

std::vector<unsigned long> external_grab(ExternalApp& app, int width, int height) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(app.display, app.panel, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

int external_wait(ExternalApp& app, int timeout_seconds) {
    if (app.pid <= 0) return -1;
    auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(app.pid, &status, WNOHANG) == app.pid) {
            app.pid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return -1;
}

std::string external_stderr(const ExternalApp& app) {
    std::ifstream in(app.err_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void external_stop(ExternalApp& app) {
    if (app.pid > 0) stop_process(app.pid);
    app.pid = -1;
    if (app.display) XCloseDisplay(app.display);
    app.display = nullptr;
    stop_xserver(app.server);
    if (!app.err_path.empty()) unlink(app.err_path.c_str());
}
