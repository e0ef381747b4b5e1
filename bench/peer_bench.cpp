// Whole-program benchmarks: runs ciphrona and a peer calculator one after the other on one private
// Xvfb, alternating run by run, and measures from outside each program: start-up until the window
// is mapped and fully painted, VmRSS and VmHWM once idle, key-to-pixels latency of typed digits,
// X requests and round trips (through the xtrace proxy) and heap allocations per typed key (through
// the alloc_counter LD_PRELOAD library). Writes its figures as a Markdown section.
//
// Every wait is a bounded poll of the server's pixels; every process started here is stopped by pid.
#include "bench_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------- settings

struct Settings {
    // The defaults are relative to the directory the bench is started in. An empty path means that
    // the optional build, help file or allocation library is left out of the measurements.
    std::string ciphrona = "build/ciphrona";
    std::string ciphrona_static;  // the statically linked build, measured as well when given
    std::string ciphrona_help;  // -h file for ciphrona, if any
    std::string peer = "/usr/bin/xcalc";
    std::string alloc_lib;
    std::string out = "-";
    std::string screen = "800x600x24";
    int runs = 15;           // timed runs of each program
    int keys = 40;           // digits timed per run
    int settle_ms = 300;     // a frame unchanged this long counts as final while calibrating
};

Settings settings;

// Digits typed in one cycle; a Delete (clear) follows each cycle.
const char CYCLE_DIGITS[] = "12345678";
// Has to equal the number of characters in CYCLE_DIGITS. With the Delete that follows, one cycle
// has 9 steps.
constexpr int CYCLE_LENGTH = 8;

// Nearest-rank percentile of the values that are numbers. p has to be above 0 and at most 1.
double percentile(std::vector<double> v, double p) {
    // NaN marks a key that failed. It has to go before the sort, because comparisons with NaN do
    // not give the order std::sort requires.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    // The rank is rounded up and then turned into an index: for 15 values and p = 0.9, 13.5
    // becomes 14 and the index is 13.
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Gives text for a table cell, so a missing figure or a zero divisor shows as n/a instead of nan
// or inf.
std::string ratio(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || b == 0) return "n/a";
    return fmt(a / b, 2);
}

// ---------------------------------------------------------------- programs

struct Program {
    // The name is used in the report and in the names of the log, trace and counter files, so no
    // two programs may share one.
    std::string name;
    std::vector<std::string> argv;
    bool preload_works = true;  // false for a statically linked program
    std::string shown_path;     // the path as given on the command line, for the report
};

pid_t launch_program(const Program& program, const std::string& display, const std::vector<std::string>& env) {
    // env carries the LD_PRELOAD settings of the allocation run and is empty for ordinary starts.
    return launch(program.argv, display, bench.work_dir + "/" + program.name + ".log", env);
}

// ---------------------------------------------------------------- pixels

// Bounding rows of the pixels that differ between two grabs of the same full-window rectangle.
void changed_rows(const Frame& a, const Frame& b, const Rect& r, int* top, int* bottom) {
    // Widens top and bottom and never narrows them, so calls over several pairs of frames gather
    // one common range. Frames of unequal size, or empty ones, leave the range as it was.
    if (a.size() != b.size() || a.empty()) return;
    // A frame holds its rows one after another, so dividing by the height gives the bytes per row:
    // 80000 bytes over 100 rows are 800.
    size_t line = a.size() / static_cast<size_t>(r.h);
    for (int y = 0; y < r.h; y++) {
        if (std::memcmp(a.data() + y * line, b.data() + y * line, line) != 0) {
            *top = std::min(*top, y);
            *bottom = std::max(*bottom, y);
        }
    }
}

// Poll until the rectangle shows anything but `before`; returns the time, or NaN on timeout.
double wait_for_change(Window window, const Rect& r, const Frame& before, double timeout_ms) {
    // There is no pause between grabs, so the time resolution is about the length of one grab.
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        Frame f = grab(window, r);
        // The time is taken after the grab has returned, so the cost of fetching the pixels is
        // part of every latency, for all programs alike.
        double t = now_ms();
        // An empty frame is a failed grab and not a change. The pixels are tested before the
        // deadline, so a change seen in the very last grab still counts.
        if (!f.empty() && f != before) return t;
        if (t > deadline) return NAN;
    }
}

// ---------------------------------------------------------------- keys

KeyCode keycode(KeySym sym) {
    // Xlib returns 0 when no key of the server's keyboard carries the symbol. The bench ends
    // there, since no typing could be measured.
    KeyCode code = XKeysymToKeycode(bench.dpy, sym);
    if (code == 0) die("no key code for a digit or Delete on this server");
    return code;
}

void key_event(KeyCode code, bool down) {
    XTestFakeKeyEvent(bench.dpy, code, down, CurrentTime);
    // The flush sends the event at once without waiting for an answer, as XSync would. The wait
    // would otherwise fall inside the measured latency.
    XFlush(bench.dpy);
}

void put_pointer(int x, int y) {
    XTestFakeMotionEvent(bench.dpy, DefaultScreen(bench.dpy), x, y, CurrentTime);
    // The server has processed the motion when this returns, so a program started next finds the
    // pointer already in place.
    XSync(bench.dpy, False);
}

// One step of the typing sequence: the key and what the watched strip shows once it is handled.
struct Step {
    // after is filled in by calibrate, cut down to the strip. digit is false for Delete, whose
    // latency is not reported.
    KeySym sym;
    bool digit;
    Frame after;
};

// The typing sequence of a run: cycle A from start-up, then cycle B repeated (each: 8 digits, Delete).
struct Calibration {
    // Stays false until calibrate has passed all its checks; the timed and instrumented runs are
    // made only for programs where it is true.
    bool ok = false;
    std::string failure;
    Rect window;         // the window's size (x, y in the window: 0)
    int root_x = 0, root_y = 0;
    int pointer_x = 0, pointer_y = 0;  // root coordinates where the pointer rests
    Frame final_frame;   // the fully painted window after start-up
    Rect strip;          // the rows that typing changes
    Frame strip_start;   // the strip after start-up
    // Two cycles are kept because the first begins from the start-up display and later ones from
    // the display after Delete, and those pixels need not be the same.
    std::vector<Step> first_cycle, later_cycle;
};

std::vector<Step> cycle_steps() {
    std::vector<Step> steps;
    // For digits the X key symbol has the same value as the character code, so '1' can be cast
    // directly.
    for (int i = 0; i < CYCLE_LENGTH; i++) steps.push_back({static_cast<KeySym>(CYCLE_DIGITS[i]), true, {}});
    steps.push_back({XK_Delete, false, {}});
    return steps;
}

// The step that comes n-th in a run, with the strip shown before it.
const Step& step_at(const Calibration& c, int n, const Frame** before) {
    // With 9 steps a cycle, n = 0 to 8 come from the first cycle and everything after from the
    // later one: n = 12 is step 3 of cycle 1.
    int cycle = n / static_cast<int>(c.first_cycle.size());
    int i = n % static_cast<int>(c.first_cycle.size());
    const std::vector<Step>& steps = cycle == 0 ? c.first_cycle : c.later_cycle;
    // Inside a cycle the strip before a step is what the previous step left. At the start of a
    // cycle it comes from outside that cycle: n = 0 uses the start-up strip and n = 9 the end of
    // the first cycle.
    if (i > 0)
        *before = &steps[i - 1].after;
    else
        *before = cycle == 0 ? &c.strip_start : &c.first_cycle.back().after;
    // From the third cycle on, the display before the first digit is the one left by a later
    // cycle: n = 18 follows the Delete of step 17. Both the returned step and *before point into
    // c, which must outlive their use.
    if (cycle >= 2 && i == 0) *before = &c.later_cycle.back().after;
    return steps[i];
}

// Type one step and wait until the strip shows what it showed while calibrating. Returns the
// key-to-pixels latency in ms (NaN for a key that is not timed or when the pixels did not come).
double type_step(Window window, const Calibration& c, const Step& step, const Frame& before, bool* failed) {
    // Looked up before the clock is read, so that this work is not part of the latency.
    KeyCode code = keycode(step.sym);
    double latency = NAN;
    double pressed = now_ms();
    key_event(code, true);
    // If the step leaves the strip as it was there is no change to wait for, and the wait would
    // only run into its timeout.
    if (step.after != before) {
        double changed = wait_for_change(window, c.strip, before, 2000);
        if (std::isnan(changed))
            *failed = true;
        else
            latency = changed - pressed;
    }
    // The first change may be a half-drawn digit. Waiting for the complete strip makes sure the
    // next step starts from the frame it is compared with.
    if (std::isnan(wait_for_frame(window, c.strip, step.after, 2000, 0.05))) *failed = true;
    // The key is let go only after the drawing is done, so the release cannot disturb the measured
    // part.
    key_event(code, false);
    XSync(bench.dpy, False);
    // *failed is only ever set here, not cleared, so a caller can pass the same flag through a
    // whole series of steps.
    return step.digit ? latency : NAN;
}

// ---------------------------------------------------------------- calibration

Calibration calibrate(const Program& program) {
    Calibration c;
    // A first start only finds where the window appears, so that the pointer can rest inside it
    // (near its top edge, where both programs show their display) before every later start.
    pid_t pid = launch_program(program, bench.server.display, {});
    Window window = wait_for_map(pid, 10000);
    if (window == None) {
        // A program that has ended is told apart from one that still runs without a window,
        // because the report prints this text as the reason.
        c.failure = exited(pid) ? "exited before mapping a window" : "mapped no window within 10 s";
        stop_pid(pid);
        return c;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(bench.dpy, window, &attributes);
    Window child;
    // Finds where the window's top left corner lies on the root window, the coordinates in which
    // the pointer is moved. The call insists on a place for a child window, which is not needed
    // here.
    XTranslateCoordinates(bench.dpy, window, bench.root, 0, 0, &c.root_x, &c.root_y, &child);
    c.window = {0, 0, attributes.width, attributes.height};
    // For a window at 100,50 that is 200 wide, the pointer rests at 200,54: halfway across and 4
    // rows below the top.
    c.pointer_x = c.root_x + attributes.width / 2;
    c.pointer_y = c.root_y + 4;
    stop_pid(pid);
    wait_for_destroy(window);

    // The pointer is placed before this start just as before every measured one, so anything the
    // window draws differently under a pointer is in the reference frame too.
    put_pointer(c.pointer_x, c.pointer_y);
    pid = launch_program(program, bench.server.display, {});
    window = wait_for_map(pid, 10000);
    if (window == None) {
        c.failure = "mapped no window on its second start";
        stop_pid(pid);
        return c;
    }
    // This full frame later decides when a start counts as painted; settle_ms is the time it must
    // stay unchanged to be taken as final.
    c.final_frame = wait_until_settled(window, c.window, 10000, settings.settle_ms);

    // Type two cycles slowly, keeping the settled full frame after every key.
    std::vector<Step> steps = cycle_steps();
    std::vector<Step> steps2 = cycle_steps();
    // Holds 19 frames in the end: the start-up frame at 0, the first cycle at 1 to 9 and the
    // second at 10 to 18.
    std::vector<Frame> frames{c.final_frame};
    for (std::vector<Step>* cycle : {&steps, &steps2}) {
        for (Step& s : *cycle) {
            KeyCode code = keycode(s.sym);
            // Press and release go out together, since nothing is timed here. The settled frame
            // taken afterwards shows the finished result of this key alone.
            key_event(code, true);
            key_event(code, false);
            XSync(bench.dpy, False);
            frames.push_back(wait_until_settled(window, c.window, 5000, settings.settle_ms));
        }
    }
    // The range starts out empty, with top below the last row and bottom above the first. If
    // bottom is still -1 after the comparisons, no row ever changed.
    int top = c.window.h, bottom = -1;
    // Each frame is compared with the one before it, so a row that changes at some key and later
    // changes back is still included.
    for (size_t i = 1; i < frames.size(); i++) changed_rows(frames[i - 1], frames[i], c.window, &top, &bottom);
    if (bottom < 0) {
        c.failure = "typed digits changed no pixels";
        stop_pid(pid);
        wait_for_destroy(window);
        return c;
    }
    // Both ends belong to the strip, hence the + 1: rows 10 to 39 are 30 rows. It has the full
    // width, so the wait after a key has to fetch only these rows and not the whole window.
    c.strip = {0, top, c.window.w, bottom - top + 1};
    // Cuts the strip's rows out of a full frame. With full-width rows they are one unbroken run of
    // bytes, equal in layout to a direct grab of the strip.
    auto cut = [&](const Frame& full) {
        size_t line = full.size() / static_cast<size_t>(c.window.h);
        return Frame(full.begin() + static_cast<long>(line * static_cast<size_t>(top)),
                     full.begin() + static_cast<long>(line * static_cast<size_t>(bottom + 1)));
    };
    c.strip_start = cut(frames[0]);
    for (size_t i = 0; i < steps.size(); i++) steps[i].after = cut(frames[1 + i]);
    // Skips the start-up frame and the 9 frames of the first cycle, so the second cycle's first
    // digit takes frame 10.
    for (size_t i = 0; i < steps2.size(); i++) steps2[i].after = cut(frames[1 + steps.size() + i]);
    c.first_cycle = steps;
    c.later_cycle = steps2;
    // Each digit's strip is compared with the one before it, and the first with the start-up
    // strip. A digit that changes nothing could not be timed. The step before s is reached through
    // its address, which works because a vector's elements lie side by side.
    for (const Step& s : steps)
        if (s.digit && s.after == (&s == &steps[0] ? c.strip_start : (&s)[-1].after)) {
            c.failure = "a typed digit left the display unchanged";
        }

    // Check that a third cycle, typed at full speed, reproduces the second one's pixels.
    bool failed = false;
    // The second cycle's frames serve as the expectation, so the step before the first digit is
    // that cycle's own Delete.
    for (size_t i = 0; i < steps2.size(); i++) {
        const Frame& before = i == 0 ? steps2.back().after : steps2[i - 1].after;
        type_step(window, c, steps2[i], before, &failed);
    }
    // A reason found earlier is kept, as it explains more than the mismatch that may follow from
    // it.
    if (failed && c.failure.empty()) c.failure = "typing at full speed did not reproduce the calibrated pixels";
    stop_pid(pid);
    wait_for_destroy(window);
    c.ok = c.failure.empty();
    return c;
}

// ---------------------------------------------------------------- timed runs

// Resident kilobytes by mapping (file name, or [heap], [stack], "anonymous"), largest first.
std::vector<std::pair<std::string, double>> resident_by_mapping(pid_t pid) {
    // Each mapping in smaps has a header line followed by its figures, so the name read from a
    // header applies to the Rss line that comes after it.
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<std::pair<std::string, double>> sizes;
    std::string line, name;
    while (std::getline(in, line)) {
        // A header begins with an address range, at most 16 hexadecimal digits and then a hyphen.
        // The hyphen is needed for the test because field names such as AnonHugePages also begin
        // with a hexadecimal digit.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, name);
            if (name.empty()) name = "anonymous";
            // Only the file's own name is kept: /usr/lib/libX11.so.6 becomes libX11.so.6. Names
            // without a slash, such as [heap], stay whole.
            size_t slash = name.rfind('/');
            if (slash != std::string::npos) name = name.substr(slash + 1);
        } else if (line.compare(0, 4, "Rss:") == 0) {
            // strtod skips the blanks before the number and stops at the unit.
            double kb = std::strtod(line.c_str() + 4, nullptr);
            // A library usually has several mappings, for code, constants and data. They are added
            // up under one name.
            auto it = std::find_if(sizes.begin(), sizes.end(), [&](const auto& e) { return e.first == name; });
            if (it == sizes.end())
                sizes.push_back({name, kb});
            else
                it->second += kb;
        }
    }
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](const auto& e) { return e.second == 0; }), sizes.end());
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sizes;
}

// Wait until the process sleeps (state S) on three checks in a row, 10 ms apart.
void wait_until_idle(pid_t pid) {
    // One check could hit a short pause between two pieces of work, so any other state sets the
    // count back to 0. After 2 s the function returns even if the process is still busy.
    int sleeping = 0;
    double deadline = now_ms() + 2000;
    while (sleeping < 3 && now_ms() < deadline) {
        std::string state = proc_status_field(pid, "State");
        sleeping = state.find('S') != std::string::npos ? sleeping + 1 : 0;
        sleep_ms(10);
    }
}

// Figures that were not reached stay NaN, so a run that fails halfway still gives a row in each
// table. latencies_ms has one entry per typed digit and can hold NaN.
struct TimedRun {
    double mapped_ms = NAN, painted_ms = NAN;
    double rss_kb = NAN, hwm_kb = NAN;
    double rss_after_keys_kb = NAN, hwm_after_keys_kb = NAN;
    std::vector<double> latencies_ms;
    std::vector<std::pair<std::string, double>> resident;  // by mapping, once idle
    bool failed = false;
};

TimedRun timed_run(const Program& program, const Calibration& c) {
    TimedRun r;
    put_pointer(c.pointer_x, c.pointer_y);
    // Taken before the fork and shared by both start-up figures, so mapped_ms and painted_ms can
    // be compared directly.
    double start = now_ms();
    pid_t pid = launch_program(program, bench.server.display, {});
    Window window = wait_for_map(pid, 10000);
    if (window == None) {
        r.failed = true;
        stop_pid(pid);
        return r;
    }
    r.mapped_ms = now_ms() - start;
    double painted = wait_for_frame(window, c.window, c.final_frame, 10000, 0.1);
    r.painted_ms = painted - start;
    // A failed paint also keeps the typing loop below from running, since the strip would not
    // match what its first step expects.
    if (std::isnan(painted)) r.failed = true;

    // Lets work that follows the first paint begin before the process is tested for sleep; memory
    // is then read before any key is typed.
    sleep_ms(200);
    wait_until_idle(pid);
    r.rss_kb = proc_kb(pid, "VmRSS");
    r.hwm_kb = proc_kb(pid, "VmHWM");
    r.resident = resident_by_mapping(pid);

    int typed_digits = 0;
    // The limit counts digits and not steps. 40 digits take 44 steps, four full cycles of 9 and
    // then 8 digits, so the run ends without a last Delete.
    for (int n = 0; typed_digits < settings.keys && !r.failed; n++) {
        const Frame* before = nullptr;
        const Step& step = step_at(c, n, &before);
        // If this step fails its entry is still stored below, and the loop then ends, because the
        // display no longer matches the expected sequence.
        double latency = type_step(window, c, step, *before, &r.failed);
        if (step.digit) {
            typed_digits++;
            r.latencies_ms.push_back(latency);
        }
    }
    wait_until_idle(pid);
    r.rss_after_keys_kb = proc_kb(pid, "VmRSS");
    r.hwm_after_keys_kb = proc_kb(pid, "VmHWM");
    stop_pid(pid);
    wait_for_destroy(window);
    return r;
}

// ---------------------------------------------------------------- instrumented runs

// Counts of one stretch of a program's life: X requests and replies, or heap allocations.
struct Counts {
    // A traced run fills the first two and an allocation run the third. The others stay NaN, also
    // through the subtraction and division in diff.
    double requests = NAN, replies = NAN, allocations = NAN;
};

struct InstrumentedRun {
    bool ok = false;
    std::string failure;
    Counts startup;               // from the start until the window is painted and idle
    Counts first_key;             // the first typed digit, with whatever the program sets up on first use
    Counts per_digit;             // mean over the digits of the second cycle
    Counts clear_key;             // the Delete that ends the second cycle
    Counts per_key;               // mean over every key of the second cycle (digits and Delete)
};

struct TraceCounts {
    long requests = 0, replies = 0;
};

// Requests and replies in an xtrace log up to a byte offset.
TraceCounts count_trace(const std::string& file, long upto) {
    // Counts from the start of the file each time, so its results are running totals and a stretch
    // is the difference between two of them.
    TraceCounts t;
    std::ifstream in(file);
    std::string line;
    long pos = 0;
    while (std::getline(in, line)) {
        // getline drops the newline, so 1 is added to keep pos equal to the offset in the file.
        pos += static_cast<long>(line.size()) + 1;
        // Stops at the first line that ends beyond the limit, so a line still being written does
        // not count.
        if (pos > upto) break;
        // The direction mark has to stand near the start of the line, after the connection number;
        // the same characters further on would be part of some request's text.
        size_t dir = line.find(":<:");
        if (dir != std::string::npos && dir < 8 && line.find("Request(") != std::string::npos) t.requests++;
        // Only replies are counted in this direction. Events and errors also come from the server,
        // but they do not answer a round trip.
        dir = line.find(":>:");
        if (dir != std::string::npos && dir < 8 && line.find(": Reply to ") != std::string::npos) t.replies++;
    }
    return t;
}

// One run of the program through the xtrace proxy (trace) or with the allocation counter (alloc).
InstrumentedRun instrumented_run(const Program& program, const Calibration& c, bool trace) {
    // Both modes go through the same start and the same two cycles of keys. They differ only in
    // how the program is launched and in what mark reads.
    InstrumentedRun run;
    std::string display = bench.server.display;
    std::vector<std::string> env;
    std::string log_file = bench.work_dir + "/" + program.name + (trace ? ".xtrace" : ".allocs");
    pid_t proxy = -1;
    std::uint64_t* counters = nullptr;
    if (trace) {
        // On success display is replaced by the proxy's, so the program launched below connects
        // through it, while the bench itself keeps its direct connection.
        proxy = start_xtrace(log_file, &display);
        if (proxy < 0) {
            run.failure = "the xtrace proxy did not start";
            return run;
        }
    } else {
        int fd = open(log_file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // Extending the new file fills it with zeros, so the three counters begin at 0.
        if (fd < 0 || ftruncate(fd, 3 * sizeof(std::uint64_t)) != 0) die("cannot create " + log_file);
        // The mapping is shared, so counts that the other process stores in the same file become
        // visible here. It also stays valid after the descriptor is closed.
        void* map = mmap(nullptr, 3 * sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) die("cannot map " + log_file);
        counters = static_cast<std::uint64_t*>(map);
        env = {"LD_PRELOAD=" + settings.alloc_lib, "ALLOC_COUNTER_FILE=" + log_file};
    }

    // Takes a snapshot of the totals so far. It must be called when the program is idle, or work
    // of the last key would be counted with the next one.
    auto mark = [&]() {
        Counts k;
        if (trace) {
            // Waits until the log has stopped growing and counts up to the size it has then.
            TraceCounts t = count_trace(log_file, wait_file_settled(log_file, 200));
            k.requests = static_cast<double>(t.requests);
            k.replies = static_cast<double>(t.replies);
        } else {
            __atomic_thread_fence(__ATOMIC_SEQ_CST);
            // The program may still be running in its own process, so the counters are read
            // atomically. The sum of all three is the number of allocation calls.
            k.allocations = static_cast<double>(__atomic_load_n(&counters[0], __ATOMIC_SEQ_CST) +
                                                __atomic_load_n(&counters[1], __ATOMIC_SEQ_CST) +
                                                __atomic_load_n(&counters[2], __ATOMIC_SEQ_CST));
        }
        return k;
    };
    // Change between two snapshots divided by n, which gives the mean per step; n = 1 gives the
    // plain difference.
    auto diff = [](const Counts& a, const Counts& b, double n) {
        return Counts{(b.requests - a.requests) / n, (b.replies - a.replies) / n, (b.allocations - a.allocations) / n};
    };

    put_pointer(c.pointer_x, c.pointer_y);
    pid_t pid = launch_program(program, display, env);
    Window window = wait_for_map(pid, 20000);
    bool failed = window == None;
    if (!failed && std::isnan(wait_for_frame(window, c.window, c.final_frame, 20000, 1))) failed = true;
    if (!failed) {
        sleep_ms(200);
        wait_until_idle(pid);
        Counts at_start = mark();
        // The totals began at zero with the program, so the first snapshot needs no subtraction.
        run.startup = at_start;
        // First cycle: the first digit on its own, the rest untimed.
        std::vector<Counts> after;
        int steps = static_cast<int>(c.first_cycle.size());
        // Runs exactly two cycles, 18 steps. after[n] is the total once step n has been handled,
        // and the latencies returned by type_step are not used.
        for (int n = 0; n < 2 * steps && !failed; n++) {
            const Frame* before = nullptr;
            const Step& step = step_at(c, n, &before);
            type_step(window, c, step, *before, &failed);
            wait_until_idle(pid);
            after.push_back(mark());
        }
        if (!failed) {
            run.first_key = diff(at_start, after[0], 1);
            // after[8] is the total after the first Delete, so the second cycle is measured
            // without what the program does only on first use.
            const Counts& cycle_start = after[steps - 1];
            // after[16] minus after[8], divided by 8: the digits alone, without the Delete.
            run.per_digit = diff(cycle_start, after[steps + CYCLE_LENGTH - 1], CYCLE_LENGTH);
            run.clear_key = diff(after[steps + CYCLE_LENGTH - 1], after[2 * steps - 1], 1);
            // after[17] minus after[8], divided by 9, so this mean includes the Delete.
            run.per_key = diff(cycle_start, after[2 * steps - 1], steps);
            run.ok = true;
        }
    }
    if (failed) run.failure = window == None ? "mapped no window" : "pixels did not match the calibrated run";
    stop_pid(pid);
    if (window != None) wait_for_destroy(window);
    // The proxy goes last, since the program's connection runs through it.
    if (proxy > 0) stop_xtrace(proxy);
    if (counters) munmap(counters, 3 * sizeof(std::uint64_t));
    return run;
}

// ---------------------------------------------------------------- report

std::string run_command(const std::string& cmd) {
    // Returns what the command printed, without trailing newlines and blanks. The text is empty if
    // the command cannot be run or prints nothing, and the report then leaves the version blank.
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string met(bool ok) { return ok ? "**met**" : "**missed**"; }

void usage() {
    std::fprintf(stderr,
                 "usage: peer_bench [--ciphrona PATH] [--ciphrona-static PATH] [--help-file FILE] [--peer PATH] [--alloc-lib PATH]\n"
                 "                  [--runs N] [--keys N] [--screen WxHxD] [--out FILE]\n");
    // Never returns, which is why value in parse_args needs no result for a missing argument.
    std::exit(2);
}

void parse_args(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i onto it, so that the loop does not read
        // the value as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        // The numbers of runs and keys are raised to at least 1, so the tables always have a row
        // and each run asks for at least one digit.
        if (a == "--ciphrona") settings.ciphrona = value();
        else if (a == "--ciphrona-static") settings.ciphrona_static = value();
        else if (a == "--help-file") settings.ciphrona_help = value();
        else if (a == "--peer") settings.peer = value();
        else if (a == "--alloc-lib") settings.alloc_lib = value();
        else if (a == "--runs") settings.runs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--keys") settings.keys = std::max(1, std::atoi(value().c_str()));
        else if (a == "--screen") settings.screen = value();
        else if (a == "--out") settings.out = value();
        else usage();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench.name = "peer_bench";
    parse_args(argc, argv);
    // A copy from before the paths are made absolute, so that the report shows them as they were
    // typed.
    const Settings given = settings;
    settings.ciphrona = absolute(settings.ciphrona);
    settings.peer = absolute(settings.peer);
    if (!settings.ciphrona_static.empty()) settings.ciphrona_static = absolute(settings.ciphrona_static);
    if (!settings.alloc_lib.empty()) settings.alloc_lib = absolute(settings.alloc_lib);
    if (access(settings.ciphrona.c_str(), X_OK) != 0) die("no program at " + settings.ciphrona);
    if (access(settings.peer.c_str(), X_OK) != 0) die("no peer program at " + settings.peer);
    if (!settings.ciphrona_static.empty() && access(settings.ciphrona_static.c_str(), X_OK) != 0)
        die("no program at " + settings.ciphrona_static);

    char dir_template[] = "/tmp/ciphrona-peer-XXXXXX";
    open_bench(dir_template, settings.screen);
    int event_base, error_base, major, minor;
    // All typing and pointer movement goes through this extension, so nothing could be measured
    // without it.
    if (!XTestQueryExtension(bench.dpy, &event_base, &error_base, &major, &minor)) die("the server has no XTEST");

    // The programs measured; the peer comes last and every ratio is against it.
    std::vector<Program> programs;
    auto add_ciphrona = [&](const char* name, const std::string& path, bool preload, const std::string& shown,
                            const std::vector<std::string>& options) {
        Program p{name, {path}, preload, shown};
        // The program's own options come before the help file, as in -s 2 -h FILE.
        p.argv.insert(p.argv.end(), options.begin(), options.end());
        if (!settings.ciphrona_help.empty()) {
            p.argv.push_back("-h");
            p.argv.push_back(absolute(settings.ciphrona_help));
        }
        programs.push_back(p);
    };
    add_ciphrona("ciphrona", settings.ciphrona, true, given.ciphrona, {});
    // The same build drawing its panel at scale 2, with outline text (the first program stays at scale 1).
    const int scaled = static_cast<int>(programs.size());
    add_ciphrona("ciphrona -s 2", settings.ciphrona, true, given.ciphrona, {"-s", "2"});
    if (!settings.ciphrona_static.empty())
        add_ciphrona("ciphrona-static", settings.ciphrona_static, false, given.ciphrona_static, {});
    programs.push_back(Program{"xcalc", {settings.peer}, true, given.peer});
    const int count = static_cast<int>(programs.size());
    // With the peer last, loops up to peer visit just the ciphrona builds and loops up to count
    // visit every program: 3 programs, or 4 with the static build.
    const int peer = count - 1;

    std::fprintf(stderr, "peer_bench: calibrating on %s\n", bench.server.display.c_str());
    std::vector<Calibration> cal;
    // A program that fails calibration does not end the bench. It is listed as not measured and
    // the others go on.
    for (const Program& p : programs) {
        cal.push_back(calibrate(p));
        if (!cal.back().ok) std::fprintf(stderr, "peer_bench: %s: %s\n", p.name.c_str(), cal.back().failure.c_str());
    }

    // Timed runs, the programs in turn; the order rotates run by run so that none always goes first.
    std::vector<std::vector<TimedRun>> results(static_cast<size_t>(count));
    for (int run = 0; run < settings.runs; run++) {
        std::vector<TimedRun> this_run(static_cast<size_t>(count));
        for (int k = 0; k < count; k++) {
            // With 3 programs, run 0 goes 0, 1, 2 and run 1 goes 1, 2, 0.
            int q = (run + k) % count;
            if (cal[static_cast<size_t>(q)].ok) {
                this_run[static_cast<size_t>(q)] = timed_run(programs[static_cast<size_t>(q)], cal[static_cast<size_t>(q)]);
            } else {
                // The entry is kept although nothing was measured. Every program then has one
                // entry per run, and equal indexes mean the same run when pair ratios are made.
                this_run[static_cast<size_t>(q)].failed = true;
            }
        }
        for (int q = 0; q < count; q++) results[static_cast<size_t>(q)].push_back(this_run[static_cast<size_t>(q)]);
        std::fprintf(stderr, "peer_bench: run %d of %d done\n", run + 1, settings.runs);
    }

    std::vector<InstrumentedRun> traced(static_cast<size_t>(count)), counted(static_cast<size_t>(count));
    for (int q = 0; q < count; q++) {
        const Program& p = programs[static_cast<size_t>(q)];
        const Calibration& c = cal[static_cast<size_t>(q)];
        // The default entries have ok set to false, so these programs show n/a in the traffic and
        // allocation tables.
        if (!c.ok) continue;
        traced[static_cast<size_t>(q)] = instrumented_run(p, c, true);
        if (!traced[static_cast<size_t>(q)].ok)
            std::fprintf(stderr, "peer_bench: %s through xtrace: %s\n", p.name.c_str(), traced[static_cast<size_t>(q)].failure.c_str());
        // Tracing and counting are separate starts, so the counted process talks to the server
        // directly.
        if (!settings.alloc_lib.empty() && p.preload_works) {
            counted[static_cast<size_t>(q)] = instrumented_run(p, c, false);
            if (!counted[static_cast<size_t>(q)].ok)
                std::fprintf(stderr, "peer_bench: %s with the allocation counter: %s\n", p.name.c_str(),
                             counted[static_cast<size_t>(q)].failure.c_str());
        }
    }

    // ------------------------------------------------------------ the Markdown section
    auto at = [](auto& v, int i) -> auto& { return v[static_cast<size_t>(i)]; };
    std::ostringstream md;
    std::string peer_version = run_command("dpkg-query -W -f='${Package} ${Version}' x11-apps 2>/dev/null");
    std::string xvfb_version = run_command("dpkg-query -W -f='${Version}' xvfb 2>/dev/null");
    md << "## Whole program, side by side\n\n";
    md << "On one private Xvfb " << xvfb_version << " (screen " << settings.screen << ", no window manager), "
       << settings.runs << " runs of each program, taken in turn with the order rotating run by run. Each program "
          "starts with an empty home and working directory. Ratios are against xcalc, run by run (\"pair by pair\") "
          "and of the medians.\n\n";
    for (int q = 0; q < count; q++) {
        const Program& p = at(programs, q);
        const Calibration& c = at(cal, q);
        md << "- **" << p.name << "**: `" << p.shown_path << "`";
        if (q == peer && !peer_version.empty()) md << " (" << peer_version << ")";
        if (c.ok)
            md << "; window " << c.window.w << "x" << c.window.h << ", typed digits change rows " << c.strip.y << "-"
               << c.strip.y + c.strip.h - 1 << ".\n";
        else
            md << "; **not measured**: " << c.failure << ".\n";
    }
    md << "\n";

    // Writes the heading and the alignment row. With ratios there is one more column for each
    // program except the peer: 3 programs give 1 + 3 + 2 columns.
    auto header = [&](const char* first, const char* what, bool with_ratio) {
        md << "| " << first;
        for (int q = 0; q < count; q++) md << " | " << at(programs, q).name << " " << what;
        if (with_ratio)
            for (int q = 0; q < peer; q++) md << " | ratio " << at(programs, q).name;
        md << " |\n|---";
        for (int q = 0; q < count + (with_ratio ? peer : 0); q++) md << "|---:";
        md << "|\n";
    };
    // One table of a per-run figure: a row per run, then the medians and the median of the pair ratios.
    auto per_run_table = [&](const char* what, int decimals, const std::function<double(const TimedRun&)>& figure,
                             std::vector<double>* medians) {
        header("run", what, true);
        std::vector<std::vector<double>> values(static_cast<size_t>(count)), ratios(static_cast<size_t>(peer));
        for (int run = 0; run < settings.runs; run++) {
            md << "| " << run + 1;
            for (int q = 0; q < count; q++) {
                double v = figure(at(at(results, q), run));
                at(values, q).push_back(v);
                md << " | " << fmt(v, decimals);
            }
            // The ratios come in a second loop because the peer's value for this run is known only
            // after all the values have been collected.
            double base = at(values, peer).back();
            for (int q = 0; q < peer; q++) {
                double v = at(values, q).back();
                at(ratios, q).push_back(std::isnan(v) || std::isnan(base) || base == 0 ? NAN : v / base);
                md << " | " << fmt(at(ratios, q).back(), 2);
            }
            md << " |\n";
        }
        // The caller gets one median per program, in program order. The table of targets later
        // uses these same vectors.
        medians->clear();
        md << "| **median**";
        for (int q = 0; q < count; q++) {
            medians->push_back(median(at(values, q)));
            md << " | **" << fmt(medians->back(), decimals) << "**";
        }
        // The median of the ratios can differ from the ratio of the medians in the next row. With
        // 10, 20, 60 against 20, 80, 100 the pairs give 0.50, 0.25 and 0.60, median 0.50, while
        // the medians give 20 / 80 = 0.25.
        for (int q = 0; q < peer; q++) md << " | **" << fmt(median(at(ratios, q)), 2) << "**";
        md << " |\n";
        md << "| ratio of the medians";
        for (int q = 0; q < count; q++) md << " | ";
        for (int q = 0; q < peer; q++) md << " | " << ratio(at(*medians, q), at(*medians, peer));
        md << " |\n\n";
    };

    md << "### Start-up\n\nFrom fork/exec until the window's pixels equal its final frame (taken from a calibration "
          "run that waited until the window had not changed for "
       << settings.settle_ms << " ms), polled with XGetImage; and, for reference, until the window was mapped "
          "(MapNotify). Milliseconds.\n\n";
    std::vector<double> startup, mapped;
    per_run_table("painted", 1, [](const TimedRun& r) { return r.painted_ms; }, &startup);
    per_run_table("mapped", 1, [](const TimedRun& r) { return r.mapped_ms; }, &mapped);

    md << "### Memory once idle\n\nFrom /proc/PID/status once the window is painted and the process sleeps. "
          "Kilobytes.\n\n";
    std::vector<double> idle_rss, idle_hwm, rss_keys;
    per_run_table("VmRSS", 0, [](const TimedRun& r) { return r.rss_kb; }, &idle_rss);
    per_run_table("VmHWM", 0, [](const TimedRun& r) { return r.hwm_kb; }, &idle_hwm);
    md << "Where the idle resident pages of the first run lie, by mapping (kB):\n\n";
    for (int q = 0; q < count; q++) {
        const std::vector<TimedRun>& runs = at(results, q);
        // If the first run never got as far as the memory reading, the program is left out of this
        // list.
        if (runs.empty() || runs[0].resident.empty()) continue;
        md << "- " << at(programs, q).name << ":";
        const char* separator = " ";
        for (const auto& [name, kb] : runs[0].resident) {
            md << separator << name << " " << fmt(kb, 0);
            separator = ", ";
        }
        md << ".\n";
    }
    md << "\nAfter each run's typed keys (VmRSS):\n\n";
    per_run_table("VmRSS", 0, [](const TimedRun& r) { return r.rss_after_keys_kb; }, &rss_keys);

    md << "### Key-to-pixels latency\n\nFrom the XTEST press of a digit (cycles of \"" << CYCLE_DIGITS
       << "\" then Delete; Delete is not timed) to the first change of the window's pixels in the rows that typing "
          "changes, polled with XGetImage; the next key is pressed once those rows equal the calibrated ones. "
       << settings.keys << " digits per run; per run the median. Microseconds.\n\n";
    std::vector<double> run_medians;
    per_run_table("median", 0, [](const TimedRun& r) {
        std::vector<double> us;
        // Latencies are kept in milliseconds and shown in microseconds, so 0.25 becomes 250.
        for (double l : r.latencies_ms) us.push_back(l * 1000);
        return median(us);
    }, &run_medians);
    std::vector<double> latency;
    md << "Over all timed keys:\n\n";
    header("figure", "", false);
    // Here the keys of all runs are pooled, so this median is taken over single keys and not over
    // the medians of the runs.
    std::vector<std::vector<double>> all(static_cast<size_t>(count));
    for (int q = 0; q < count; q++)
        for (const TimedRun& r : at(results, q))
            for (double l : r.latencies_ms) at(all, q).push_back(l * 1000);
    md << "| **median**";
    for (int q = 0; q < count; q++) {
        latency.push_back(median(at(all, q)));
        md << " | **" << fmt(latency.back(), 0) << "**";
    }
    md << " |\n| 90th percentile";
    for (int q = 0; q < count; q++) md << " | " << fmt(percentile(at(all, q), 0.9), 0);
    md << " |\n| keys timed";
    for (int q = 0; q < count; q++) md << " | " << std::count_if(at(all, q).begin(), at(all, q).end(), [](double x) { return !std::isnan(x); });
    md << " |\n\n";

    md << "### X traffic\n\nCounted through the xtrace proxy (`xtrace -n -k`): requests, and round trips "
          "(requests that the server answers with a reply). Start-up runs from the connection until the window "
          "is painted and the process idle; per digit is the mean over the digits of a second \""
       << CYCLE_DIGITS << "\" cycle.\n\n";
    header("figure", "", false);
    // Two member pointers choose the figure: part names the stretch of the run and field the kind
    // of count. A run that did not finish gives n/a.
    auto count_row = [&](const char* label, const std::vector<InstrumentedRun>& runs, Counts InstrumentedRun::*part,
                         double Counts::*field, int decimals) {
        md << "| " << label;
        for (int q = 0; q < count; q++) {
            const InstrumentedRun& r = at(runs, q);
            md << " | " << (r.ok ? fmt((r.*part).*field, decimals) : "n/a");
        }
        md << " |\n";
    };
    count_row("start-up requests", traced, &InstrumentedRun::startup, &Counts::requests, 0);
    count_row("start-up round trips", traced, &InstrumentedRun::startup, &Counts::replies, 0);
    count_row("first digit: requests", traced, &InstrumentedRun::first_key, &Counts::requests, 0);
    count_row("first digit: round trips", traced, &InstrumentedRun::first_key, &Counts::replies, 0);
    count_row("**requests per typed digit**", traced, &InstrumentedRun::per_digit, &Counts::requests, 2);
    count_row("**round trips per typed digit**", traced, &InstrumentedRun::per_digit, &Counts::replies, 2);
    count_row("Delete (clear): requests", traced, &InstrumentedRun::clear_key, &Counts::requests, 0);
    count_row("Delete (clear): round trips", traced, &InstrumentedRun::clear_key, &Counts::replies, 0);
    md << "\n";

    md << "### Heap allocations\n\nCalls of malloc, calloc and realloc in the process, counted by `alloc_counter` "
          "(LD_PRELOAD). Start-up counts from the library's load until the window is painted and the process idle; "
          "per key is the mean over the 9 keys of a second cycle (8 digits and Delete). A statically linked program "
          "takes no LD_PRELOAD library: its code is the same as the dynamically linked build's, so that build's "
          "counts stand for it.\n\n";
    header("figure", "", false);
    count_row("start-up allocations", counted, &InstrumentedRun::startup, &Counts::allocations, 0);
    count_row("first digit", counted, &InstrumentedRun::first_key, &Counts::allocations, 0);
    count_row("**allocations per typed key**", counted, &InstrumentedRun::per_key, &Counts::allocations, 2);
    count_row("per typed digit", counted, &InstrumentedRun::per_digit, &Counts::allocations, 2);
    count_row("Delete (clear)", counted, &InstrumentedRun::clear_key, &Counts::allocations, 0);
    md << "\n";

    // Each target needs both of its figures. A missing one is NaN and is reported as missed and
    // not left out.
    md << "### Targets\n\n| target | build | figure | |\n|---|---|---|---|\n";
    for (int q = 0; q < peer; q++) {
        const std::string& name = at(programs, q).name;
        // For example, 40 ms against 90 ms is met, since half of 90 is 45. A figure exactly at the
        // limit also meets the target.
        double s = at(startup, q), sp = at(startup, peer);
        md << "| start-up median at most half of xcalc's | " << name << " | " << fmt(s) << " ms vs " << fmt(sp)
           << " ms (ratio " << ratio(s, sp) << ") | " << met(!std::isnan(s) && !std::isnan(sp) && s <= sp / 2) << " |\n";
    }
    for (int q = 0; q < peer; q++) {
        const std::string& name = at(programs, q).name;
        double s = at(idle_rss, q), sp = at(idle_rss, peer);
        md << "| idle VmRSS at most half of xcalc's | " << name << " | " << fmt(s, 0) << " kB vs " << fmt(sp, 0)
           << " kB (ratio " << ratio(s, sp) << ") | " << met(!std::isnan(s) && !std::isnan(sp) && s <= sp / 2) << " |\n";
    }
    for (int q = 0; q < peer; q++) {
        const std::string& name = at(programs, q).name;
        double s = at(latency, q), sp = at(latency, peer);
        md << "| key-to-pixels latency no worse than xcalc's | " << name << " | " << fmt(s, 0) << " µs vs " << fmt(sp, 0)
           << " µs (ratio " << ratio(s, sp) << ") | " << met(!std::isnan(s) && !std::isnan(sp) && s <= sp) << " |\n";
    }
    for (int q = 0; q < peer; q++) {
        const InstrumentedRun& t = at(traced, q);
        // The mean is exactly 0 only if none of the 8 digits caused a reply; a single reply gives
        // 0.125 and misses. 6 requests per digit are 48 over the cycle.
        md << "| no round trip and at most 6 requests per typed digit | " << at(programs, q).name << " | "
           << (t.ok ? fmt(t.per_digit.replies, 2) + " round trips, " + fmt(t.per_digit.requests, 2) + " requests" : "n/a")
           << " | " << met(t.ok && t.per_digit.replies == 0 && t.per_digit.requests <= 6) << " |\n";
    }
    {
        // Scale 2 against scale 1 of the same build, in this same run.
        double s1 = at(startup, 0), s2 = at(startup, scaled);
        // Index 0 is the same program at scale 1, so only the scale differs between the two
        // figures.
        md << "| start-up at scale 2 within 3x of scale 1 | " << at(programs, scaled).name << " | " << fmt(s2)
           << " ms vs " << fmt(s1) << " ms (ratio " << ratio(s2, s1) << ") | "
           << met(!std::isnan(s1) && !std::isnan(s2) && s2 <= 3 * s1) << " |\n";
        double k1 = at(latency, 0), k2 = at(latency, scaled);
        md << "| key-to-pixels at scale 2 within 1.5x of scale 1 | " << at(programs, scaled).name << " | " << fmt(k2, 0)
           << " µs vs " << fmt(k1, 0) << " µs (ratio " << ratio(k2, k1) << ") | "
           << met(!std::isnan(k1) && !std::isnan(k2) && k2 <= 1.5 * k1) << " |\n";
    }
    {
        const InstrumentedRun& a = at(counted, 0);
        // Only the second cycle is held to zero. Allocations at the first digit are shown beside
        // it but do not decide the result.
        md << "| no heap allocation per key | " << at(programs, 0).name << (peer > 1 ? " (stands for every build)" : "")
           << " | " << (a.ok ? fmt(a.per_key.allocations, 2) + " per key (first digit " + fmt(a.first_key.allocations, 0) + ")" : "n/a")
           << " | " << met(a.ok && a.per_key.allocations == 0) << " |\n";
    }

    md << "\nWhy a target is missed, and what would reach it: see \"Notes on the targets\" at the end.\n";

    // The targets come first, after the list of programs.
    std::string text = md.str();
    // The targets are written last because they need every figure. They run to the end of the
    // text, so moving them means cutting there and putting that piece before the start-up section.
    size_t targets = text.find("### Targets"), first = text.find("### Start-up");
    if (targets != std::string::npos && first != std::string::npos && first < targets)
        text = text.substr(0, first) + text.substr(targets) + "\n" + text.substr(first, targets - first);
    if (settings.out == "-") {
        // The report goes out in one piece at the end, while progress messages go to stderr, so
        // redirected output holds only Markdown.
        std::fputs(text.c_str(), stdout);
    } else {
        std::ofstream out(settings.out);
        out << text;
        if (!out) die("cannot write " + settings.out);
    }
    clean_up();
    return 0;
}
