/*
 * Keeps the state of one benchmark run in the global `bench` and supplies the steps around it:
 * open_bench makes the directory, the server and the X connection, launch adds processes, and
 * clean_up takes everything down, directly or through die. launch, stop_pid and exited keep
 * live_pids in step with the children, because clean_up and the signal handler work from that
 * list. The window functions share one connection, and those waiting for a map or a destroy
 * discard the other events they pass.
 */
#include "bench_support.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

Bench bench;

// ---------------------------------------------------------------- time and figures

double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Split because tv_nsec must stay below one second: 1500.5 ms becomes 1 s and 500500000 ns.
void sleep_ms(double ms) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(std::fmod(ms, 1000.0) * 1e6);
    nanosleep(&ts, nullptr);
}

// NaN is removed before sorting because it compares false with everything and would break the
// sort's ordering. {4, NaN, 1, 3} gives 3, and {1, 4} gives 2.5.
double median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fmt(double x, int decimals) {
    if (std::isnan(x)) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return text;
}

// ---------------------------------------------------------------- the server and our processes

namespace {

// Interrupted: stop every process of ours by pid (only async-signal-safe calls) and leave.
void on_signal(int) {
    for (pid_t pid : bench.live_pids) kill(pid, SIGKILL);
    if (bench.server.pid > 0) kill(bench.server.pid, SIGTERM);
    for (const std::string& s : bench.our_sockets) unlink(s.c_str());
    _exit(2);
}

void forget_pid(pid_t pid) {
    bench.live_pids.erase(std::remove(bench.live_pids.begin(), bench.live_pids.end(), pid), bench.live_pids.end());
}

}  // namespace

void open_bench(char* dir_template, const std::string& screen) {
    // Installed before anything is started, so that an interrupt during the set-up finds whatever
    // is already recorded in `bench`.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    // mkdtemp writes the final name into the caller's buffer, so the template must be writable and
    // end in XXXXXX.
    if (!mkdtemp(dir_template)) die("mkdtemp failed");
    bench.work_dir = dir_template;
    bench.server = start_xserver(screen.c_str());
    bench.dpy = XOpenDisplay(bench.server.display.c_str());
    if (!bench.dpy) die("cannot open " + bench.server.display);
    // Xlib's default handler ends the program on a protocol error, such as a request for a window
    // that has just gone.
    XSetErrorHandler(ignore_x_error);
    bench.root = DefaultRootWindow(bench.dpy);
    // This mask brings the MapNotify and DestroyNotify events that wait_for_map and
    // wait_for_destroy look for.
    XSelectInput(bench.dpy, bench.root, SubstructureNotifyMask);
}

// The loop ends because stop_pid takes each pid off the list. Our connection is closed before the
// server stops, since Xlib ends a program whose connection breaks. After a partial set-up, the
// null display and empty directory name skip their steps.
void clean_up() {
    while (!bench.live_pids.empty()) stop_pid(bench.live_pids.back());
    for (const std::string& s : bench.our_sockets) unlink(s.c_str());
    bench.our_sockets.clear();
    if (bench.dpy) {
        XCloseDisplay(bench.dpy);
        bench.dpy = nullptr;
    }
    stop_xserver(bench.server);
    if (!bench.work_dir.empty()) {
        std::string cmd = "rm -rf '" + bench.work_dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "%s: could not remove %s\n", bench.name, bench.work_dir.c_str());
        bench.work_dir.clear();
    }
}

void die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", bench.name, what.c_str());
    clean_up();
    std::exit(1);
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Needed for paths handed to launch, whose child changes directory before it uses them.
std::string absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string r = real;
    std::free(real);
    return r;
}

// args[0] must be a path, since execv does not search PATH. A failure in the child does not show
// in the returned pid: the child exits with 126 when the directory cannot be entered and 127 when
// the program cannot be run.
pid_t launch(const std::vector<std::string>& args, const std::string& display, const std::string& error_log,
             const std::vector<std::string>& env, int out_fd) {
    pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        if (chdir(bench.work_dir.c_str()) != 0) _exit(126);
        setenv("HOME", bench.work_dir.c_str(), 1);
        setenv("DISPLAY", display.c_str(), 1);
        // Both variables point the X toolkit at resource settings, which would let the caller's
        // environment change a run.
        unsetenv("XAPPLRESDIR");
        unsetenv("XENVIRONMENT");
        for (const std::string& e : env) {
            // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
            size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        int devnull = open("/dev/null", O_RDWR);
        // Append mode lets several processes share one log without overwriting each other.
        int err = open(error_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(devnull, 0);
        dup2(out_fd >= 0 ? out_fd : devnull, 1);
        dup2(err >= 0 ? err : devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit keeps the child from flushing its copy of the parent's stdio buffers or running
        // the parent's exit handlers.
        _exit(127);
    }
    bench.live_pids.push_back(pid);
    return pid;
}

void stop_pid(pid_t pid) {
    // Zero and negative numbers denote process groups in kill, so they are turned away.
    if (pid <= 0) return;
    stop_process(pid);
    forget_pid(pid);
}

// True only once for a pid: that call reaps the child, and later waitpid calls fail and give
// false.
bool exited(pid_t pid) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        forget_pid(pid);
        return true;
    }
    return false;
}

std::string proc_status_field(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The colon must follow the name directly, so "VmR" does not match "VmRSS:".
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return line.substr(n + 1);
    return "";
}

double proc_kb(pid_t pid, const char* field) {
    std::string v = proc_status_field(pid, field);
    if (v.empty()) return NAN;
    // strtod skips the leading blanks and stops at the unit: "   5120 kB" gives 5120.
    return std::strtod(v.c_str(), nullptr);
}

// ---------------------------------------------------------------- windows and pixels

Window wait_for_map(pid_t pid, double timeout_ms) {
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        while (XPending(bench.dpy) > 0) {
            XEvent ev;
            XNextEvent(bench.dpy, &ev);
            // The event names no process, so any client's map counts, even one queued before the
            // call. Override-redirect windows, such as menus, are passed over.
            if (ev.type == MapNotify && ev.xmap.event == bench.root && !ev.xmap.override_redirect)
                return ev.xmap.window;
        }
        if (exited(pid) || now_ms() > deadline) return None;
        pollfd p{ConnectionNumber(bench.dpy), POLLIN, 0};
        // The short timeout brings the loop back to check for exit and deadline when no event
        // arrives.
        poll(&p, 1, 1);
    }
}

// Maps seen here are discarded too, so call this before launching the next program.
void wait_for_destroy(Window window) {
    double deadline = now_ms() + 5000;
    while (now_ms() < deadline) {
        while (XPending(bench.dpy) > 0) {
            XEvent ev;
            XNextEvent(bench.dpy, &ev);
            if (ev.type == DestroyNotify && ev.xdestroywindow.window == window) return;
        }
        pollfd p{ConnectionNumber(bench.dpy), POLLIN, 0};
        poll(&p, 1, 5);
    }
}

Frame grab(Window window, const Rect& r) {
    Frame frame;
    XImage* image = XGetImage(bench.dpy, window, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                              AllPlanes, ZPixmap);
    if (!image) return frame;
    // bytes_per_line includes row padding, so frames compare meaningfully only for rectangles of
    // equal size.
    frame.assign(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(r.h));
    XDestroyImage(image);
    return frame;
}

// The time is taken after the grab and so includes it. At least one grab is made, whatever the
// timeout.
double wait_for_frame(Window window, const Rect& r, const Frame& expected, double timeout_ms, double pause_ms) {
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        Frame f = grab(window, r);
        double t = now_ms();
        if (f == expected) return t;
        if (t > deadline) return NAN;
        if (pause_ms > 0) sleep_ms(pause_ms);
    }
}

// Each change restarts the quiet period: with settle_ms 100 and a last change seen at 40 ms, it
// returns at about 140 ms. A rectangle that never changes also counts as settled.
Frame wait_until_settled(Window window, const Rect& r, double timeout_ms, double settle_ms) {
    double deadline = now_ms() + timeout_ms;
    Frame last = grab(window, r);
    double since = now_ms();
    while (now_ms() < deadline) {
        sleep_ms(5);
        Frame f = grab(window, r);
        if (f != last) {
            last = f;
            since = now_ms();
        } else if (now_ms() - since >= settle_ms) {
            break;
        }
    }
    return last;
}

// ---------------------------------------------------------------- files and the xtrace proxy

long file_size(const std::string& file) {
    struct stat st;
    // A missing file counts as size 0, so waiting may begin before the file exists.
    return stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

long wait_file_settled(const std::string& file, double quiet_ms) {
    long size = file_size(file);
    double since = now_ms(), deadline = now_ms() + 5000;
    while (now_ms() < deadline) {
        sleep_ms(10);
        long s = file_size(file);
        if (s != size) {
            size = s;
            since = now_ms();
        } else if (now_ms() - since >= quiet_ms) {
            break;
        }
    }
    return size;
}

pid_t start_xtrace(const std::string& log, std::string* display) {
    std::string socket;
    for (int n = 90; n < 400 && socket.empty(); n++) {
        std::string candidate = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        // A number is free only when both socket and lock file are absent: if 90 has just a lock,
        // 91 is tried next.
        if (access(candidate.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) {
            socket = candidate;
            *display = ":" + std::to_string(n);
        }
    }
    if (socket.empty()) return -1;
    pid_t proxy = launch({"/usr/bin/xtrace", "-n", "-k", "-d", bench.server.display, "-D", *display, "-o", log},
                         bench.server.display, bench.work_dir + "/xtrace.log");
    // Recorded before the wait, so that die or a signal meanwhile also removes the socket.
    bench.our_sockets.push_back(socket);
    double deadline = now_ms() + 5000;
    while (access(socket.c_str(), F_OK) != 0 && now_ms() < deadline && !exited(proxy)) sleep_ms(5);
    if (access(socket.c_str(), F_OK) != 0) {
        stop_xtrace(proxy);
        return -1;
    }
    return proxy;
}

// Removes the socket recorded last, so several proxies must be stopped in reverse order of
// starting.
void stop_xtrace(pid_t proxy) {
    stop_pid(proxy);
    unlink(bench.our_sockets.back().c_str());
    bench.our_sockets.pop_back();
}
