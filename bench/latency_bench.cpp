// Start-up over a slow link: ciphrona and a peer calculator start, in turn, through delay_relay
// (a TCP relay that delays each direction by a fixed time) in front of one private Xvfb, at each
// delay given. Measures from outside each program the time from fork/exec until its window shows
// its final frame, and counts the round trips the program waited for until then (from the relay's
// log). One more start of each program through the xtrace proxy, without delay, gives the replies
// by request type until the window is painted and the program idle. Writes a Markdown section.
//
// Every wait is a bounded poll; every process started here is stopped by pid.
#include "bench_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Defaults for a run without options. The delays are in milliseconds each way and have no option
// of their own; the first one, 0, is also the delay used for calibration.
struct Settings {
    std::string ciphrona = "build/ciphrona";
    std::string peer = "/usr/bin/xcalc";
    std::string relay = "build/bench/delay_relay";
    std::string help;
    std::string out = "-";
    std::string screen = "800x600x24";
    std::vector<double> delays = {0, 1, 10};
    int runs = 10;
    int settle_ms = 300;
};
Settings settings;

// Starts argv as `launch` does, its errors going to one log for all.
pid_t start_program(const std::vector<std::string>& args, const std::string& display, int out_fd = -1) {
    // The empty list means that no extra environment variables are passed. With the default out_fd
    // of -1 the caller gets no output back; start_relay passes a pipe here instead.
    return launch(args, display, bench.work_dir + "/errors.log", {}, out_fd);
}

// ---------------------------------------------------------------- relays

struct Relay {
    double delay = 0;
    pid_t pid = -1;
    std::string display;  // "127.0.0.1:N"
    std::string log;
};

// Starts one relay and learns from its output which display number it took. The relay's own
// connection goes to the Unix socket of the private server, while programs reach the relay over
// TCP.
Relay start_relay(double delay, int first_display) {
    Relay r;
    r.delay = delay;
    // The delay goes into the log's name as a whole number, 10 giving relay-10.log, so the delays
    // must differ as whole numbers for each relay to have its own log.
    r.log = bench.work_dir + "/relay-" + fmt(delay, 0) + ".log";
    int fds[2];
    if (pipe(fds) != 0) die("pipe failed");
    // The server's display is a colon and a number, and the socket's name has only the number:
    // ":5" gives /tmp/.X11-unix/X5.
    std::string socket = "/tmp/.X11-unix/X" + bench.server.display.substr(1);
    r.pid = start_program({settings.relay, "--server", socket, "--delay", fmt(delay, 3), "--log", r.log, "--first-display",
                    std::to_string(first_display)},
                   bench.server.display, fds[1]);
    // This process gives up its copy of the write end. If it kept it, the read below could not see
    // end of file when the relay exits early, and the loop would run to its deadline.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    double deadline = now_ms() + 5000;
    // The relay answers with digits and a newline. Polling in slices of 100 ms keeps the 5 s limit
    // when nothing arrives, and reading single bytes stops exactly at the newline.
    while (now_ms() < deadline) {
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) die("the relay did not start");
    r.display = "127.0.0.1:" + number;
    return r;
}

// Round trips in a relay's log between two moments.
int round_trips(const Relay& r, double from, double to) {
    // The log is read anew on every call. Its times are compared directly with now_ms values, so
    // both have to be milliseconds of the same clock.
    std::ifstream in(r.log);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // atof takes the number at the head of the line and ignores the text after it. A line
        // without one gives 0, which lies before any start time passed in.
        double t = std::atof(line.c_str());
        if (line.find(" round-trip ") != std::string::npos && t >= from && t <= to) count++;
    }
    return count;
}

// ---------------------------------------------------------------- runs

struct Program {
    // The name labels the report and also forms the name of the xtrace log, so it must be usable
    // in a file name. window and final_frame stay empty until calibrate fills them.
    std::string name;
    std::vector<std::string> argv;
    Rect window;  // its size (x, y in the window: 0)
    Frame final_frame;
};

// A first start shows the window's size and its final frame: unchanged for settle_ms.
bool calibrate(Program& p, const Relay& relay) {
    // The frame found here is the reference for every later start, so it must be taken before
    // timed_start or replies_by_request is called for this program.
    pid_t pid = start_program(p.argv, relay.display);
    Window window = wait_for_map(pid, 20000);
    if (window == None) {
        stop_pid(pid);
        return false;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(bench.dpy, window, &attributes);
    p.window = {0, 0, attributes.width, attributes.height};
    p.final_frame = wait_until_settled(window, p.window, 20000, settings.settle_ms);
    stop_pid(pid);
    // Waiting until the window is gone keeps it off the screen when the next program starts.
    wait_for_destroy(window);
    return !p.final_frame.empty();
}

// One measured start. NaN and -1 mean that the window did not appear or never showed the expected
// frame.
struct Start {
    double painted_ms = NAN;
    int round_trips = -1;
};

Start timed_start(const Program& p, const Relay& relay) {
    Start s;
    // The clock starts before the fork, so process creation and program loading are part of the
    // figure.
    double start = now_ms();
    pid_t pid = start_program(p.argv, relay.display);
    Window window = wait_for_map(pid, 20000);
    if (window != None) {
        // If the frame does not come in time the wait gives NaN, and NaN minus start is still NaN,
        // which the next test catches.
        s.painted_ms = wait_for_frame(window, p.window, p.final_frame, 20000, 0.1) - start;
        if (!std::isnan(s.painted_ms)) {
            sleep_ms(50);  // the relay has logged the round trips before the paint
            // painted_ms is a duration, while the log holds moments. With a start at 5000 and a
            // paint after 120 ms, the round trips logged from 5000 to 5120 count.
            s.round_trips = round_trips(relay, start, start + s.painted_ms);
        }
    }
    stop_pid(pid);
    if (window != None) wait_for_destroy(window);
    return s;
}

// Replies by request type, through xtrace, until the window is painted and the log has settled.
std::map<std::string, int> replies_by_request(const Program& p, int* total) {
    std::map<std::string, int> by;
    *total = 0;
    // Builds the table in one pass over the log. A request always comes before its reply, so the
    // name is already stored when the reply is met.
    std::string log = bench.work_dir + "/" + p.name + ".xtrace";
    std::string display;
    pid_t proxy = start_xtrace(log, &display);
    if (proxy < 0) return by;
    pid_t pid = start_program(p.argv, display);
    Window window = wait_for_map(pid, 20000);
    if (window != None) {
        wait_for_frame(window, p.window, p.final_frame, 20000, 1);
        // The last replies may be written after the pixels are right, so the log is read only once
        // it has stopped growing.
        wait_file_settled(log, 300);
        // Request names by connection and sequence number, then the replies to them.
        std::ifstream in(log);
        std::string line;
        std::map<std::string, std::string> names;
        while (std::getline(in, line)) {
            // A usable line has three characters for the connection, a colon, the direction mark,
            // a colon and four characters for the sequence number. Other lines are passed over.
            if (line.size() < 12 || line[3] != ':' || line[5] != ':') continue;
            // Sequence numbers are counted per connection, so both parts are needed. When a number
            // comes round again, the newer request replaces the older name.
            std::string key = line.substr(0, 3) + line.substr(6, 4);
            if (line.compare(4, 1, "<") == 0) {
                size_t request = line.find("Request(");
                if (request == std::string::npos) continue;
                size_t name = line.find("): ", request);
                if (name == std::string::npos) continue;
                size_t end = line.find(' ', name + 3);
                // What stands before "Request(" tells core and extension requests apart. "4:
                // BIG-REQUESTS-" is cut after its last space and loses the hyphen, giving
                // BIG-REQUESTS, while "20: " leaves nothing and so means a core request.
                std::string extension = line.substr(12, request - 12);
                size_t space = extension.find_last_of(' ');
                if (space != std::string::npos) extension = extension.substr(space + 1);
                if (!extension.empty() && extension.back() == '-') extension.pop_back();
                std::string full = line.substr(name + 3, end == std::string::npos ? std::string::npos : end - name - 3);
                names[key] = extension.empty() ? full : extension + " " + full;
            } else if (line.compare(4, 1, ">") == 0 && line.find(": Reply to ") != std::string::npos) {
                // A reply whose request was not recognised is counted under "?", so the entries
                // still add up to the total.
                auto it = names.find(key);
                by[it == names.end() ? "?" : it->second]++;
                (*total)++;
            }
        }
    }
    stop_pid(pid);
    if (window != None) wait_for_destroy(window);
    stop_xtrace(proxy);
    return by;
}

}  // namespace

int main(int argc, char** argv) {
    bench.name = "latency_bench";
    // Options are read as pairs of name and value. The number of runs is raised to at least 1,
    // which also covers text that atoi reads as 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--ciphrona") settings.ciphrona = value;
        else if (option == "--peer") settings.peer = value;
        else if (option == "--relay") settings.relay = value;
        else if (option == "--help-file") settings.help = value;
        else if (option == "--out") settings.out = value;
        else if (option == "--screen") settings.screen = value;
        else if (option == "--runs") settings.runs = std::max(1, std::atoi(value.c_str()));
        else die("unknown option " + option);
    }
    // Checks that each file exists and makes its path absolute, while the caller's directory is
    // still the current one. The empty help path means no help file and is skipped.
    for (std::string* path : {&settings.ciphrona, &settings.peer, &settings.relay, &settings.help}) {
        if (path->empty()) continue;
        if (access(path->c_str(), F_OK) != 0) die("no file at " + *path);
        *path = absolute(*path);
    }
    char dir_template[] = "/tmp/ciphrona-latency-XXXXXX";
    open_bench(dir_template, settings.screen);
    // The pointer rests outside both windows.
    XTestFakeMotionEvent(bench.dpy, DefaultScreen(bench.dpy), DisplayWidth(bench.dpy, 0) - 1, DisplayHeight(bench.dpy, 0) - 1, CurrentTime);
    XSync(bench.dpy, False);

    std::vector<Relay> relays;
    for (double delay : settings.delays)
        relays.push_back(start_relay(delay, relays.empty() ? 20 : std::stoi(relays.back().display.substr(10)) + 1));

    // The report relies on this order: index 0 is ciphrona and index 1 the peer.
    std::vector<Program> programs;
    programs.push_back({"ciphrona", {settings.ciphrona}, {}, {}});
    if (!settings.help.empty()) programs[0].argv.insert(programs[0].argv.end(), {"-h", settings.help});
    programs.push_back({"xcalc", {settings.peer}, {}, {}});
    // Calibration uses the relay with the first delay only. Its frame serves for the others too,
    // since a delay changes when pixels arrive and not what they finally are.
    for (Program& p : programs)
        if (!calibrate(p, relays[0])) die(p.name + " showed no window");

    // results[delay][program]: one start per run, the programs and the delays in turn.
    size_t d_count = relays.size(), p_count = programs.size();
    std::vector<std::vector<std::vector<Start>>> results(d_count, std::vector<std::vector<Start>>(p_count));
    for (int run = 0; run < settings.runs; run++) {
        for (size_t d = 0; d < d_count; d++)
            for (size_t k = 0; k < p_count; k++) {
                // With two programs, even runs take 0 then 1 and odd runs 1 then 0, so neither
                // always goes first.
                size_t q = (static_cast<size_t>(run) + k) % p_count;
                results[d][q].push_back(timed_start(programs[q], relays[d]));
            }
        std::fprintf(stderr, "latency_bench: run %d of %d done\n", run + 1, settings.runs);
    }
    std::vector<std::map<std::string, int>> by_request(p_count);
    std::vector<int> replies(p_count);
    for (size_t q = 0; q < p_count; q++) by_request[q] = replies_by_request(programs[q], &replies[q]);

    std::ostringstream md;
    md << "## Start-up over a slow link\n\n"
       << "`latency_bench`: on one private Xvfb (screen " << settings.screen << ", no window manager) each program "
       << "connects over TCP through `delay_relay`, which passes every chunk on a fixed delay later in each "
       << "direction (so a round trip costs twice the delay). " << settings.runs << " runs; in each, the delays in "
       << "turn and the programs in turn, the order rotating run by run. Painted is from fork/exec until the window "
       << "shows its final frame (polled with XGetImage), in milliseconds; the ratio is ciphrona's against xcalc's, "
       << "the median of the pairs of a run. Round trips are counted by the relay: a reply that reaches the program "
       << "after it had sent nothing for a whole round trip, that is, one it waited for, until painted (the "
       << "connection's set-up counts as one). They are counted only with a delay, the median over the runs.\n\n"
       << "| delay each way | ciphrona painted | xcalc painted | ratio (pairs) | ratio of the medians | ciphrona "
          "round trips | xcalc round trips |\n|---:|---:|---:|---:|---:|---:|---:|\n";
    for (size_t d = 0; d < d_count; d++) {
        std::vector<double> painted[2], trips[2], pairs;
        for (size_t q = 0; q < 2; q++)
            for (const Start& s : results[d][q]) {
                painted[q].push_back(s.painted_ms);
                // The marker -1 becomes NaN, so that a failed start does not enter the median as a
                // number of round trips.
                trips[q].push_back(s.round_trips < 0 ? NAN : s.round_trips);
            }
        // Every run added one start for each program, so equal indexes belong to the same run. A
        // failed start on either side makes that ratio NaN.
        for (size_t r = 0; r < painted[0].size(); r++) pairs.push_back(painted[0][r] / painted[1][r]);
        double a = median(painted[0]), b = median(painted[1]);
        bool counted = relays[d].delay > 0;
        md << "| " << fmt(relays[d].delay, 0) << " ms | " << fmt(a) << " | " << fmt(b) << " | " << fmt(median(pairs), 2)
           << " | " << fmt(a / b, 2) << " | " << (counted ? fmt(median(trips[0]), 0) : "") << " | "
           << (counted ? fmt(median(trips[1]), 0) : "") << " |\n";
    }
    md << "\nReplies by request until painted and idle, through `xtrace -n -k` without delay (a batch of "
          "requests answered together, like the atoms, is one round trip but several replies):\n\n";
    for (size_t q = 0; q < p_count; q++) {
        md << "- " << programs[q].name << ", " << replies[q] << " replies:";
        // Counts are stored negated so that plain ascending order puts the largest first and sorts
        // equal counts by name: 5 and 2 become -5 and -2. The sign is turned back when printing.
        std::vector<std::pair<int, std::string>> sorted;
        for (const auto& [name, n] : by_request[q]) sorted.push_back({-n, name});
        std::sort(sorted.begin(), sorted.end());
        const char* separator = " ";
        for (const auto& [n, name] : sorted) {
            md << separator << name << " " << -n;
            separator = ", ";
        }
        md << ".\n";
    }
    if (settings.out == "-") {
        std::fputs(md.str().c_str(), stdout);
    } else {
        std::ofstream out(settings.out);
        out << md.str();
    }
    clean_up();
    return 0;
}
