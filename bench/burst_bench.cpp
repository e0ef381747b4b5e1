// A burst of events from another client: ciphrona on a private Xvfb gets COUNT events sent to its
// panel by a second client as fast as the server takes them, then a typed key. Measures from
// outside: how long the key takes to show on the panel after the burst was sent (the program has
// to work through the whole burst first, as the key comes behind it), the program's CPU time for
// the burst, and VmRSS idle before, at its peak (VmHWM) and once the burst is drained. Writes its
// figures as a Markdown section.
//
// Every wait is a bounded poll; every process started here is stopped by pid.
#include "bench_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Defaults for whatever main finds no option for. main fills this in before the first run and it
// is only read after that; the two targets have no option, so changing them means changing the
// defaults here.
struct Settings {
    std::string ciphrona = "build/ciphrona";
    std::string help;
    std::string out = "-";
    long count = 1000000;
    int runs = 3;
    double answer_target_ms = 2000;  // the key answered within this after the burst
    long memory_target_kb = 10240;   // VmRSS once drained within this of the idle figure
};
Settings settings;

// Calls `done` about once a millisecond until it holds or the time is up. The callback may also
// store what it found, as the search for the panel in run_once does.
bool poll_until(const std::function<bool()>& done, double timeout_ms) {
    double end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        if (done()) return true;
        usleep(1000);
    }
    // One last try after the deadline, so a condition that came true during the final sleep still
    // counts, and a timeout of 0 still tests once.
    return done();
}

// A kilobyte figure of /proc/PID/status; -1 without it.
long status_kb(pid_t pid, const char* field) {
    double kb = proc_kb(pid, field);
    return std::isnan(kb) ? -1 : static_cast<long>(kb);
}

// User and system CPU time of a process, in milliseconds.
double cpu_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold blanks or
    // parentheses, so counting fields is reliable only behind the last ')'.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Skipping ") " makes field 3, the process state, the first one read, which is why the loop
    // starts counting at 3. Fields 14 and 15 are the user and system time.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; i++)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    // Clock ticks to milliseconds: at 100 ticks per second, 25 ticks are 250 ms, and the figure
    // moves in steps of 10 ms.
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Looks at the direct children of the root window only, which is enough without a window manager
// to put a frame around the panel. A window can be found here before it is mapped, so run_once
// waits for that separately.
Window find_panel(Display* dpy) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return None;
    for (unsigned i = 0; i < count && found == None; i++) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (std::strcmp(name, "ciphrona") == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The display strip's pixels, to see a key's answer.
std::vector<unsigned long> strip(Display* dpy, Window panel) {
    std::vector<unsigned long> pixels;
    // Reads from the server, not from the program, so a change shows up once the program's drawing
    // has been carried out there. The vector is empty if no image comes back.
    XImage* image = XGetImage(dpy, panel, 0, 0, 309, 18, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < 18; y++)
        for (int x = 0; x < 309; x++) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// Sends press and release together; XSync returns once the server has processed both.
void type_key(Display* dpy, KeySym sym) {
    KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

// Types `sym` and waits until the strip changes; milliseconds taken, or a negative figure.
double key_answer_ms(Display* dpy, Window panel, KeySym sym, double timeout_ms) {
    // The picture to compare with must be taken before the key goes out, or a quick answer would
    // already be in it. Taking it before the clock starts also keeps this grab out of the figure.
    std::vector<unsigned long> before = strip(dpy, panel);
    double start = now_ms();
    type_key(dpy, sym);
    if (!poll_until([&] { return strip(dpy, panel) != before; }, timeout_ms)) return -1;
    return now_ms() - start;
}

// One kind of burst: `make` fills in event number i, starting from an event that run_once has
// zeroed.
struct Burst {
    const char* name;
    std::function<void(Display*, Window, long, XEvent*)> make;
};

void client_message(Display* dpy, Window panel, long i, XEvent* event) {
    static Atom junk = XInternAtom(dpy, "BURST_JUNK", False);
    event->xclient.type = ClientMessage;
    event->xclient.window = panel;
    event->xclient.message_type = junk;
    // Format 32 means the data is read as longs; the event's number goes into the first and the
    // others stay zero.
    event->xclient.format = 32;
    event->xclient.data.l[0] = i;
}

void exposure_or_message(Display* dpy, Window panel, long i, XEvent* event) {
    // Even numbers give a message and odd ones an exposure, so a count of 4 sends message,
    // exposure, message, exposure.
    if (i % 2 == 0) {
        client_message(dpy, panel, i, event);
        return;
    }
    // The fields left at zero matter too: x and y put the area at the top left corner, and a count
    // of 0 says that no further exposure of the same group follows.
    event->xexpose.type = Expose;
    event->xexpose.window = panel;
    event->xexpose.width = 309;
    event->xexpose.height = 387;
}

struct Figures {
    double send_ms = 0, answer_ms = 0, cpu_ms = 0;
    long idle_kb = 0, peak_kb = 0, drained_kb = 0;
};

Figures run_once(const Burst& burst) {
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    if (!dpy) die("cannot open " + server.display);
    std::vector<std::string> args;
    if (!settings.help.empty()) args = {"-h", settings.help};
    ChildProcess program = spawn_program(settings.ciphrona, args, {"DISPLAY=" + server.display});
    Window panel = None;
    if (!poll_until([&] { return (panel = find_panel(dpy)) != None; }, 20000)) die("no panel");
    XWindowAttributes attributes;
    poll_until([&] { return XGetWindowAttributes(dpy, panel, &attributes) && attributes.map_state == IsViewable; },
               20000);
    XSetInputFocus(dpy, panel, RevertToPointerRoot, CurrentTime);
    // A few keys first, so that the idle figure includes what typing brings in.
    for (KeySym sym : {XK_1, XK_2, XK_Delete})
        if (key_answer_ms(dpy, panel, sym, 10000) < 0) die("no answer before the burst");
    usleep(200000);
    Figures figures;
    figures.idle_kb = status_kb(program.pid, "VmRSS");
    double cpu_before = cpu_ms(program.pid);

    double start = now_ms();
    for (long i = 0; i < settings.count; i++) {
        XEvent event{};
        burst.make(dpy, panel, i, &event);
        XSendEvent(dpy, panel, False, NoEventMask, &event);
    }
    XSync(dpy, False);
    figures.send_ms = now_ms() - start;
    figures.answer_ms = key_answer_ms(dpy, panel, XK_5, 3600 * 1000.0);
    figures.cpu_ms = cpu_ms(program.pid) - cpu_before;
    usleep(200000);
    figures.drained_kb = status_kb(program.pid, "VmRSS");
    figures.peak_kb = status_kb(program.pid, "VmHWM");

    stop_process(program.pid);
    XCloseDisplay(dpy);
    stop_xserver(server);
    return figures;
}

// The middle figure of a run of figures (the upper one of two), 0 for none.
double upper_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench.name = "burst_bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--ciphrona") settings.ciphrona = value;
        else if (option == "--help-file") settings.help = value;
        else if (option == "--out") settings.out = value;
        else if (option == "--count") settings.count = std::atol(value.c_str());
        else if (option == "--runs") settings.runs = std::atoi(value.c_str());
        else die("unknown option " + option);
    }
    const Burst bursts[] = {
        {"ClientMessages", client_message},
        {"exposures and ClientMessages in turn", exposure_or_message},
    };
    std::ostringstream md;
    md << "## A burst of events from another client\n\n"
       << "`burst_bench`: on a private Xvfb (800x600x24, no window manager) a second client sends " << settings.count
       << " events to the panel with XSendEvent as fast as the server takes them and waits for the server "
          "(XSync); then one digit is typed through XTEST. \"Answer\" is from the typed key until the display "
          "strip's pixels change: the key comes behind the whole burst, so it is the time the program takes "
          "to work through what is left of it; \"burst start to answer\" adds the sending. CPU is the program's user and system time from the start of the "
          "burst to the answer. VmRSS idle is taken after three typed keys, before the burst; drained is "
          "taken 0.2 s after the answer; peak is VmHWM. "
       << settings.runs << " runs of each burst, each on a new server and program; medians, and the worst run.\n\n"
       << "Targets: the key answered within " << settings.answer_target_ms / 1000
       << " s, and VmRSS drained within " << settings.memory_target_kb / 1024 << " MB of idle.\n\n"
       << "| burst | sending | answer (median, worst) | burst start to answer | CPU | VmRSS idle | peak | drained "
          "(median, worst) | runs that met both targets |\n"
       << "|---|---|---|---|---|---|---|---|---|\n";
    for (const Burst& burst : bursts) {
        std::vector<double> send, answer, total, cpu, idle, peak, drained;
        int met = 0;
        double worst = 0, worst_drained = 0;
        for (int run = 0; run < settings.runs; run++) {
            Figures f = run_once(burst);
            std::fprintf(stderr, "burst_bench: %s run %d: answer %.0f ms, idle %ld kB, drained %ld kB\n", burst.name,
                         run + 1, f.answer_ms, f.idle_kb, f.drained_kb);
            send.push_back(f.send_ms);
            answer.push_back(f.answer_ms);
            total.push_back(f.send_ms + f.answer_ms);
            cpu.push_back(f.cpu_ms);
            idle.push_back(static_cast<double>(f.idle_kb));
            peak.push_back(static_cast<double>(f.peak_kb));
            drained.push_back(static_cast<double>(f.drained_kb));
            if (f.answer_ms >= 0 && f.answer_ms <= settings.answer_target_ms &&
                f.drained_kb - f.idle_kb <= settings.memory_target_kb)
                met++;
            if (static_cast<double>(f.drained_kb) > worst_drained) worst_drained = static_cast<double>(f.drained_kb);
            if (f.answer_ms > worst || f.answer_ms < 0) worst = f.answer_ms < 0 ? 1e12 : f.answer_ms;
        }
        char row[512];
        std::snprintf(row, sizeof row,
                      "| %ld %s | %.0f ms | %.1f ms, %.1f ms | %.0f ms | %.0f ms | %.0f kB | %.0f kB | %.0f kB, %.0f kB | "
                      "**%d of %d** |\n",
                      settings.count, burst.name, upper_median(send), upper_median(answer), worst, upper_median(total),
                      upper_median(cpu), upper_median(idle), upper_median(peak), upper_median(drained), worst_drained,
                      met, settings.runs);
        md << row;
    }
    if (settings.out == "-") {
        std::fputs(md.str().c_str(), stdout);
    } else {
        std::ofstream out(settings.out);
        out << md.str();
    }
    return 0;
}
