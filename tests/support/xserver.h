// Private X servers and window managers for the tests: each test process starts its own and stops them by pid.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Start Xvfb on a free display number with one screen ("WxHxD", then any further server options such
// as "-cc 5"); waits until it accepts clients.
XServer start_xserver(const char* screen = "800x600x24");
void stop_xserver(XServer& server);

// Start a window manager (openbox) on the display and wait until it manages the screen.
pid_t start_window_manager(const std::string& display);
void stop_process(pid_t pid);

// Run a program with arguments and environment additions; collects status and standard error.
struct RunResult {
    int status = -1;       // exit status, or 128 + signal
    std::string err;       // everything written to standard error
};
RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, int timeout_seconds = 20);

// The same in two steps, for a test that acts on the running program before it ends:
// spawn_program starts it, wait_program collects its standard error and exit status (killing it
// after timeout_seconds).
struct ChildProcess {
    pid_t pid = -1;
    int err_fd = -1;  // read end of the child's standard error
};
ChildProcess spawn_program(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {});
RunResult wait_program(ChildProcess& child, int timeout_seconds = 20);
// Start `path` with `args` as a client of `server`: DISPLAY names the server, then the environment
// additions `env` apply. Every test that runs a program on a server of its own starts it this way.
ChildProcess spawn_on(const XServer& server, const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});
