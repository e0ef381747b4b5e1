// Private X servers for the tests.
#include "xserver.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ends the whole test process, so the callers need no path for a failed setup.
void fail(const std::string& what) {
    std::fprintf(stderr, "test support: %s\n", what.c_str());
    std::abort();
}

}  // namespace

// Xvfb picks a free display itself and writes its number and a newline into the pipe once it is
// ready, so the parent needs neither to guess a number nor to try connecting.
XServer start_xserver(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        // The server goes when the test process goes, even when the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        char fd_text[16];
        // The pipe's write end stays open across exec, so its number can be handed to the server
        // as text.
        std::snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
        // Words after the screen's size are further server options, e.g. "-cc 5" for a DirectColor visual.
        char words[256];
        // strtok writes into the string it splits, so it works on a copy.
        std::snprintf(words, sizeof words, "%s", screen);
        // -noreset keeps the server from resetting when its last client leaves, as happens between
        // two connections of a test.
        const char* argv[32] = {"Xvfb", "-displayfd", fd_text, "-nolisten", "tcp", "-noreset", "-screen", "0"};
        int argc = 8;
        // "800x600x24 -cc 5" fills argv[8] to argv[10] and leaves argc at 11. The limit of 31
        // keeps the last slot for the closing null pointer.
        for (char* word = std::strtok(words, " "); word != nullptr && argc < 31; word = std::strtok(nullptr, " "))
            argv[argc++] = word;
        argv[argc] = nullptr;
        execvp("Xvfb", const_cast<char* const*>(argv));
        // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process; the pipe closes, and the parent reads its end.
        _exit(127);
    }
    // While the parent held this end open, a server that died early would never show up as end of
    // file.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) fail("Xvfb did not start");
        // A timeout or an interrupted poll goes round again, and the time left is then worked out
        // anew against the same deadline.
        if (poll(&p, 1, left) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) fail("Xvfb exited before announcing its display");
        // "99" and a newline arrive byte by byte and give the display name ":99".
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    XServer server{pid, ":" + number};
    return server;
}

void stop_process(pid_t pid) {
    // For kill, 0 means the caller's process group and -1 every process it may signal, so a pid
    // that is not set must not get through.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Up to 200 waits of 10 ms give the process about 2 seconds to end by itself. The successful
    // waitpid also reaps it, so no zombie is left.
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void stop_xserver(XServer& server) {
    stop_process(server.pid);
    // Makes a second stop of the same server do nothing.
    server.pid = -1;
}

pid_t start_window_manager(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) fail("cannot open " + display);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    // A window manager announces itself by owning the WM_S0 selection.
    Atom wm_selection = XInternAtom(dpy, "WM_S0", False);
    // Polls for up to about 30 seconds. The loop ends the same way with or without an owner, so
    // the owner is asked for once more below.
    for (int i = 0; i < 3000; i++) {
        if (XGetSelectionOwner(dpy, wm_selection) != None) break;
        usleep(10000);
    }
    if (XGetSelectionOwner(dpy, wm_selection) == None) fail("window manager did not start");
    // Owning the selection comes before the manager is ready to take windows: wait until it manages a
    // probe window (gives it WM_STATE), making a fresh probe now and then in case one was missed.
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    bool managed = false;
    // 60 probes of 50 looks, 10 ms apart, again come to about 30 seconds.
    for (int attempt = 0; attempt < 60 && !managed; attempt++) {
        Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(dpy, probe);
        XSync(dpy, False);
        for (int i = 0; i < 50 && !managed; i++) {
            Atom type = None;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(dpy, probe, wm_state, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                               &data);
            if (data) XFree(data);
            // The type stays None until the property exists; its value does not matter here.
            managed = type != None;
            if (!managed) usleep(10000);
        }
        // Each probe goes away whether it was managed or not, so none is left on the screen the
        // test then uses.
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
    }
    if (!managed) fail("window manager does not manage windows");
    XCloseDisplay(dpy);
    return pid;
}

ChildProcess spawn_program(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) fail("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(err_pipe[0]);
        dup2(err_pipe[1], 2);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        // Runs in the child, so the test's own environment stays as it is. "DISPLAY=:5" sets the
        // variable, "DISPLAY" alone removes it, and only the first '=' splits: "A=b=c" gives A the
        // value "b=c".
        for (const std::string& e : env) {
            std::string::size_type eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        // The pointers borrow the strings of `path` and `args`, which outlive the exec.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // Leaves the write end to the child alone, so that wait_program sees end of file when the
    // child ends.
    close(err_pipe[1]);
    return ChildProcess{pid, err_pipe[0]};
}

// Standard error is drained while the program runs, so a full pipe cannot block it. After end of
// file or the kill at the deadline, the process is reaped and its status taken.
RunResult wait_program(ChildProcess& child, int timeout_seconds) {
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pollfd p{child.err_fd, POLLIN, 0};
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) {
            kill(child.pid, SIGKILL);
            break;
        }
        if (poll(&p, 1, left) <= 0) continue;
        char buffer[512];
        ssize_t n = read(child.err_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        result.err.append(buffer, static_cast<size_t>(n));
    }
    close(child.err_fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    // An exit with 1 gives 1, an abort (signal 6) gives 134, and the kill at the deadline (signal
    // 9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The process is reaped and the descriptor closed, so both are cleared: stop_process ignores a
    // pid of -1, and the old numbers may be given out again.
    child.pid = -1;
    child.err_fd = -1;
    return result;
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeout_seconds) {
    ChildProcess child = spawn_program(path, args, env);
    return wait_program(child, timeout_seconds);
}

ChildProcess spawn_on(const XServer& server, const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
    // DISPLAY comes first because the entries are applied in order and later ones win, so `env`
    // can still replace or remove it.
    std::vector<std::string> environment = {"DISPLAY=" + server.display};
    environment.insert(environment.end(), env.begin(), env.end());
    return spawn_program(path, args, environment);
}
