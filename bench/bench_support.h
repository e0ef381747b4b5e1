// The whole-program benchmarks' common ground: the clock, medians, a private X server with our own
// connection to it, the processes started there (each stopped by pid), windows' pixels and the
// xtrace proxy. It measures nothing by itself and writes no report.
#pragma once

#include "xserver.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>
#include <sys/types.h>

// What a benchmark program has running: set up by open_bench, taken down by clean_up (or die).
struct Bench {
    const char* name = "bench";            // the program's name, before its messages
    XServer server;                        // the private X server
    Display* dpy = nullptr;                // our connection to it
    Window root = None;                    // its root window, whose maps we watch
    std::string work_dir;                  // the programs' empty home and working directory
    std::vector<pid_t> live_pids;          // every process of ours still running
    std::vector<std::string> our_sockets;  // fake-display sockets of xtrace, removed at the end
};
extern Bench bench;

// ---------------------------------------------------------------- time and figures

double now_ms();  // a monotonic clock
void sleep_ms(double ms);
double median(std::vector<double> v);  // of the figures that are not NaN; NaN when none is
std::string fmt(double x, int decimals = 1);  // "n/a" for NaN

// ---------------------------------------------------------------- the server and our processes

// A new work directory from `dir_template` ("/tmp/...-XXXXXX"), a private server with one screen
// ("WxHxD"), our connection to it watching the root's children; SIGINT and SIGTERM stop it all.
void open_bench(char* dir_template, const std::string& screen);
void clean_up();
[[noreturn]] void die(const std::string& what);
int ignore_x_error(Display*, XErrorEvent*);
// The path made absolute; the path as given when there is no such file.
std::string absolute(const std::string& path);

// Starts argv in the work directory with DISPLAY set, HOME the work directory, no application
// resource settings, then the environment additions `env` ("NAME=value"). Its standard error is
// appended to `error_log`, its standard output goes to `out_fd` when given (else nowhere).
pid_t launch(const std::vector<std::string>& args, const std::string& display, const std::string& error_log,
             const std::vector<std::string>& env = {}, int out_fd = -1);
void stop_pid(pid_t pid);
bool exited(pid_t pid);  // reaped here when it has
// A field of /proc/PID/status ("VmRSS", "State"): the text after its colon; empty without it.
std::string proc_status_field(pid_t pid, const char* field);
// The same as a number (kilobytes for the Vm fields); NaN without it.
double proc_kb(pid_t pid, const char* field);

// ---------------------------------------------------------------- windows and pixels

// Wait for the next top-level window to be mapped; None if the program exits or time runs out.
Window wait_for_map(pid_t pid, double timeout_ms);
// Wait (bounded) until the window is gone, after its program was stopped.
void wait_for_destroy(Window window);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
using Frame = std::vector<char>;

// The server's pixels of a part of the window; empty when they cannot be read.
Frame grab(Window window, const Rect& r);
// Poll, pausing pause_ms between grabs, until the rectangle shows `expected`; the time it first
// did, or NaN on timeout.
double wait_for_frame(Window window, const Rect& r, const Frame& expected, double timeout_ms, double pause_ms);
// Poll until the rectangle has not changed for settle_ms (or timeout_ms passed); the last frame.
Frame wait_until_settled(Window window, const Rect& r, double timeout_ms, double settle_ms);

// ---------------------------------------------------------------- files and the xtrace proxy

long file_size(const std::string& file);
// Wait (bounded) until a file has stopped growing for quiet_ms; its size then.
long wait_file_settled(const std::string& file, double quiet_ms);
// Starts `xtrace -n -k` between the server and a free display of its own, logging to `log`, and
// waits (bounded) until it listens; `display` gets the display's name. -1 when it did not start.
pid_t start_xtrace(const std::string& log, std::string* display);
void stop_xtrace(pid_t proxy);  // also removes its socket
