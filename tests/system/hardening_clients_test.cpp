// The real program under attack from another client on its display: forged and late paste
// replies, selection requests naming what does not exist, floods of events, its windows destroyed
// under it, keyboard remaps while the user types, and a display that accepts and never answers.
// The test's connection is the other client; the program must go on answering and keep its
// registers, or, where it has lost its panel or never got a display, end with a message.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/build_kind.h"
#include "support/external_app.h"
#include "support/program_drive.h"
#include "support/window_props.h"
#include "support/xserver.h"
#include "support/key_points.h"

#include "engine/calc_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string HELP_FILE = CIPHRONA_SOURCE_DIR "/data/ciphrona.hel";
constexpr Atom NO_SUCH_ATOM = 0x1fffffff;    // no server interns this many atoms
constexpr Window NO_SUCH_WINDOW = 0x1fffffff;  // an id outside every client's range here
constexpr int ANSWER_MS = 60000;             // a generous bound for the program to answer a key

ExternalApp start_calculator(int scale = 1) {
    std::vector<std::string> args = {"-h", HELP_FILE};
    if (scale != 1) args.insert(args.end(), {"-s", std::to_string(scale)});
    return external_start(CIPHRONA_BINARY, args);
}

// Types keys and waits for the display: read from the strip's pixels at scale 1, from a copy of it at
// the other scales, whose outline text the test does not draw itself.
::testing::AssertionResult type_and_read(ExternalApp& app, int scale, const std::string& keys,
                                         const std::string& expected, int timeout_ms = 10000) {
    if (scale == 1) return type_and_expect(app.display, app.panel, keys, expected, timeout_ms);
    return type_and_copy(app.display, app.panel, keys, expected, timeout_ms);
}

// Register 3 holds 42 and the display reads 0.00; `registers_kept` checks that it still does.
::testing::AssertionResult store_register(ExternalApp& app, int scale = 1) {
    return type_and_read(app, scale, "\x7f" "42s3\x7f", "0.00");
}
::testing::AssertionResult registers_kept(ExternalApp& app, int scale = 1, int timeout_ms = 10000) {
    return type_and_read(app, scale, "\x7f" "r3", "42.00", timeout_ms);
}

// QUIT ends the program as usual: status 0, nothing on standard error (no X error on the way).
void expect_quits_cleanly(ExternalApp& app, const std::string& what) {
    focus_window(app.display, app.panel);
    fake_character(app.display, 'q');
    XSync(app.display, False);
    RunResult result = external_finish(app, 30);
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_EQ(result.err, "") << what;
}

// Ignores the errors the attacking client earns itself (a property on a window gone meanwhile).
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The attacker's own window, the owner of its selections.
Window attacker_window(Display* dpy) {
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSync(dpy, False);
    return w;
}

// Waits for the next SelectionRequest to `owner`; false when none came.
bool next_request(Display* dpy, Window owner, XSelectionRequestEvent* request) {
    XEvent event;
    bool got = wait_until([&] {
        XSync(dpy, False);
        return XCheckTypedWindowEvent(dpy, owner, SelectionRequest, &event) == True;
    });
    if (got) *request = event.xselectionrequest;
    return got;
}

void send_notify(Display* dpy, const XSelectionRequestEvent& request, Atom property) {
    send_selection_notify(dpy, request, property);
    XSync(dpy, False);
}

// Writes `items` of the given format and type into the requestor's property, then notifies.
void answer_with(Display* dpy, const XSelectionRequestEvent& request, Atom type, int format,
                 const std::string& bytes) {
    int items = static_cast<int>(bytes.size()) / (format / 8);
    XChangeProperty(dpy, request.requestor, request.property, type, format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), items);
    send_notify(dpy, request, request.property);
}

// Waits until the program's paste request is past its deadline (one second on the program's
// clock, which started before the request reached the attacker).
void wait_past_the_paste_deadline() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    wait_until([&] { return std::chrono::steady_clock::now() >= until; }, 5000);
}

// The centre of a keypad face on the root window, by its key character.
void key_face_centre(Display* dpy, Window panel, unsigned char key, int* x, int* y) {
    int x0, y0;
    panel_origin(dpy, panel, &x0, &y0);
    const Point centre = face_centre(find_button(key));
    *x = x0 + centre.x;
    *y = y0 + centre.y;
}

}  // namespace

// A paste whose owner answers with what a real owner never sends: a property atom that does not
// exist, on time and after the paste's deadline, replies of every format and size, two replies to
// one request. The calculator pastes what is a number text, ignores the rest, and loses nothing.
TEST(HardeningClients, ForgedAndLatePasteReplies) {
    struct Row {
        const char* what;
        std::function<void(Display*, Window, const XSelectionRequestEvent&)> answer;
        const char* shown;  // the display after the answer and a typed 5
    };
    const std::string huge(1 << 20, '7');
    const Row rows[] = {
        {"a property atom that does not exist",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) { send_notify(dpy, r, NO_SUCH_ATOM); }, "5"},
        {"a property atom that does not exist, after the deadline",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             wait_past_the_paste_deadline();
             send_notify(dpy, r, NO_SUCH_ATOM);
         },
         "5"},
        {"a real text after the deadline",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             wait_past_the_paste_deadline();
             answer_with(dpy, r, XA_STRING, 8, "12");
         },
         "5"},
        {"a property that was never set",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             send_notify(dpy, r, XInternAtom(dpy, "CIPHRONA_NOTHING_HERE", False));
         },
         "5"},
        {"a plain text, pasted",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) { answer_with(dpy, r, r.target, 8, "12"); },
         "125"},
        {"format 16",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) { answer_with(dpy, r, r.target, 16, "1212"); },
         "5"},
        {"format 32",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, r.target, 32, std::string("1212abcd", 8));
         },
         "5"},
        {"INCR",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, XInternAtom(dpy, "INCR", False), 32, std::string("\x00\x00\x10\x00", 4));
         },
         "5"},
        {"an empty text",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) { answer_with(dpy, r, r.target, 8, ""); }, "5"},
        {"65 bytes", [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, r.target, 8, std::string(65, '1'));
         }, "5"},
        {"1 MiB", [&huge](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, r.target, 8, huge);
         }, "5"},
        {"a type atom that means nothing",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, XInternAtom(dpy, "CIPHRONA_NONSENSE", False), 8, "12");
         },
         "5"},
        {"a text, then a second reply naming a property atom that does not exist",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             answer_with(dpy, r, r.target, 8, "12");
             send_notify(dpy, r, NO_SUCH_ATOM);
         },
         "125"},
        {"no UTF-8 form, then a property atom that does not exist for STRING",
         [](Display* dpy, Window owner, const XSelectionRequestEvent& r) {
             send_notify(dpy, r, None);
             XSelectionRequestEvent again{};
             if (next_request(dpy, owner, &again)) send_notify(dpy, again, NO_SUCH_ATOM);
         },
         "5"},
        {"a reply for another selection naming a property atom that does not exist",
         [](Display* dpy, Window, const XSelectionRequestEvent& r) {
             XSelectionRequestEvent other = r;
             other.selection = XInternAtom(dpy, "CLIPBOARD", False);
             send_notify(dpy, other, NO_SUCH_ATOM);
             send_notify(dpy, r, NO_SUCH_ATOM);
         },
         "5"},
    };
    ExternalApp app = start_calculator();
    Display* dpy = app.display;
    XSetErrorHandler(ignore_error);
    ASSERT_TRUE(store_register(app));
    Window owner = attacker_window(dpy);
    for (const Row& row : rows) {
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "\x7f", "0.00")) << row.what;
        XSetSelectionOwner(dpy, XA_PRIMARY, owner, CurrentTime);
        fake_key_with_modifier(dpy, XK_Insert, XK_Shift_L);
        XSelectionRequestEvent request{};
        ASSERT_TRUE(next_request(dpy, owner, &request)) << row.what << ": no paste request";
        row.answer(dpy, owner, request);
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "5", row.shown, ANSWER_MS)) << row.what;
    }
    EXPECT_TRUE(registers_kept(app));
    expect_quits_cleanly(app, "after the paste replies");
    external_stop(app);
}

// Requests for the calculator's own selection that name what does not exist or goes away: a
// window or property that is not there, a requestor destroyed before the answer, MULTIPLE and
// unknown targets, forged requests and clears. Each is answered or refused; nothing else happens.
TEST(HardeningClients, SelectionRequestsNamingWhatIsNotThere) {
    struct Row {
        const char* what;
        std::function<void(Display*, Window panel, Window requestor)> ask;
    };
    auto forged = [](Display* dpy, Window panel, Window requestor, Atom selection, Atom target, Atom property) {
        XEvent event{};
        XSelectionRequestEvent& r = event.xselectionrequest;
        r.type = SelectionRequest;
        r.owner = panel;
        r.requestor = requestor;
        r.selection = selection;
        r.target = target;
        r.property = property;
        r.time = CurrentTime;
        XSendEvent(dpy, panel, False, NoEventMask, &event);
        XSync(dpy, False);
    };
    const Row rows[] = {
        {"a forged request naming a property atom that does not exist",
         [&](Display* dpy, Window panel, Window requestor) {
             forged(dpy, panel, requestor, XA_PRIMARY, XInternAtom(dpy, "UTF8_STRING", False), NO_SUCH_ATOM);
         }},
        {"a forged TARGETS request naming a property atom that does not exist",
         [&](Display* dpy, Window panel, Window requestor) {
             forged(dpy, panel, requestor, XA_PRIMARY, XInternAtom(dpy, "TARGETS", False), NO_SUCH_ATOM);
         }},
        {"a forged request from a window that does not exist",
         [&](Display* dpy, Window panel, Window) {
             forged(dpy, panel, NO_SUCH_WINDOW, XA_PRIMARY, XA_STRING, XA_STRING);
         }},
        {"a forged request for a selection atom that does not exist",
         [&](Display* dpy, Window panel, Window requestor) {
             forged(dpy, panel, requestor, NO_SUCH_ATOM, XA_STRING, NO_SUCH_ATOM);
         }},
        {"a forged request with target and property None",
         [&](Display* dpy, Window panel, Window requestor) {
             forged(dpy, panel, requestor, XA_PRIMARY, None, None);
         }},
        {"a requestor destroyed before the answer",
         [](Display* dpy, Window, Window) {
             Window gone = attacker_window(dpy);
             XConvertSelection(dpy, XA_PRIMARY, XInternAtom(dpy, "UTF8_STRING", False),
                               XInternAtom(dpy, "CIPHRONA_GONE", False), gone, CurrentTime);
             XDestroyWindow(dpy, gone);
             XSync(dpy, False);
         }},
        {"MULTIPLE with pairs naming atoms that do not exist",
         [](Display* dpy, Window, Window requestor) {
             Atom pairs[4] = {XInternAtom(dpy, "UTF8_STRING", False), NO_SUCH_ATOM, NO_SUCH_ATOM, NO_SUCH_ATOM};
             Atom property = XInternAtom(dpy, "CIPHRONA_PAIRS", False);
             XChangeProperty(dpy, requestor, property, XInternAtom(dpy, "ATOM_PAIR", False), 32, PropModeReplace,
                             reinterpret_cast<unsigned char*>(pairs), 4);
             XConvertSelection(dpy, XA_PRIMARY, XInternAtom(dpy, "MULTIPLE", False), property, requestor,
                               CurrentTime);
             XSync(dpy, False);
         }},
        {"MULTIPLE whose property was never set",
         [](Display* dpy, Window, Window requestor) {
             XConvertSelection(dpy, XA_PRIMARY, XInternAtom(dpy, "MULTIPLE", False),
                               XInternAtom(dpy, "CIPHRONA_NO_PAIRS", False), requestor, CurrentTime);
             XSync(dpy, False);
         }},
        {"an unknown target",
         [](Display* dpy, Window, Window requestor) {
             XConvertSelection(dpy, XA_PRIMARY, XInternAtom(dpy, "image/png", False),
                               XInternAtom(dpy, "CIPHRONA_PNG", False), requestor, CurrentTime);
             XSync(dpy, False);
         }},
        {"a forged SelectionClear for a selection atom that does not exist",
         [](Display* dpy, Window panel, Window) {
             XEvent event{};
             event.xselectionclear.type = SelectionClear;
             event.xselectionclear.window = panel;
             event.xselectionclear.selection = NO_SUCH_ATOM;
             XSendEvent(dpy, panel, False, NoEventMask, &event);
             XSync(dpy, False);
         }},
    };
    ExternalApp app = start_calculator();
    Display* dpy = app.display;
    XSetErrorHandler(ignore_error);
    ASSERT_TRUE(store_register(app));
    Window requestor = attacker_window(dpy);
    for (const Row& row : rows) {
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "\x7f" "7", "7")) << row.what;
        fake_key_with_modifier(dpy, XK_Insert, XK_Control_L);  // the calculator owns PRIMARY with "7"
        ASSERT_TRUE(wait_until([&] { return XGetSelectionOwner(dpy, XA_PRIMARY) == app.panel; })) << row.what;
        row.ask(dpy, app.panel, requestor);
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "5", "75", ANSWER_MS)) << row.what;
    }
    // Still a working owner: a plain request is answered with the number (the answers to the
    // rows' requests are passed over first).
    XEvent notify;
    XSync(dpy, False);
    while (XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &notify)) {
    }
    XConvertSelection(dpy, XA_PRIMARY, XA_STRING, XA_STRING, requestor, CurrentTime);
    ASSERT_TRUE(wait_until([&] {
        XSync(dpy, False);
        return XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &notify) == True;
    }));
    EXPECT_EQ(notify.xselection.property, static_cast<Atom>(XA_STRING));
    EXPECT_TRUE(registers_kept(app));
    expect_quits_cleanly(app, "after the selection requests");
    external_stop(app);
}

namespace {

// A made-up ClientMessage to the panel, the i-th of a flood: the program has no use for it.
void client_message(Display* dpy, Window panel, int i, XEvent* event) {
    static Atom junk = XInternAtom(dpy, "CIPHRONA_JUNK", False);
    event->xclient.type = ClientMessage;
    event->xclient.window = panel;
    event->xclient.message_type = junk;
    event->xclient.format = 32;
    event->xclient.data.l[0] = i;
}

// Sends `count` events made by `make` to the panel as fast as the server takes them.
void send_flood(Display* dpy, Window panel, int count,
                const std::function<void(Display*, Window panel, int i, XEvent* event)>& make) {
    for (int i = 0; i < count; i++) {
        XEvent event{};
        make(dpy, panel, i, &event);
        XSendEvent(dpy, panel, False, NoEventMask, &event);
    }
    XSync(dpy, False);
}

}  // namespace

// Floods of events from another client, sent faster than any user types: a key typed after them
// is answered and the registers are kept, at scale 1 and with the outline text of scale 2. (The time
// and memory a flood costs are measured by bench/burst_bench.)
TEST(HardeningClients, FloodsOfEventsFromAnotherClient) {
    struct Row {
        const char* what;
        int count;
        std::function<void(Display*, Window panel, int i, XEvent* event)> make;
    };
    static int scale = 1;  // of the run: the made-up exposures cover the whole panel
    auto exposure = [](Window panel, XEvent* event) {
        event->xexpose.type = Expose;
        event->xexpose.window = panel;
        event->xexpose.width = 309 * scale;
        event->xexpose.height = 387 * scale;
        event->xexpose.count = 0;
    };
    const Row rows[] = {
        {"ClientMessages", 300000, client_message},
        {"exposures and ClientMessages in turn", 300000,
         [&](Display* dpy, Window panel, int i, XEvent* event) {
             if (i % 2 == 0)
                 exposure(panel, event);
             else
                 client_message(dpy, panel, i, event);
         }},
        {"exposures", 300000, [&](Display*, Window panel, int, XEvent* event) { exposure(panel, event); }},
        {"SelectionNotify naming a property atom that does not exist", 300000,
         [](Display*, Window panel, int, XEvent* event) {
             event->xselection.type = SelectionNotify;
             event->xselection.requestor = panel;
             event->xselection.selection = XA_PRIMARY;
             event->xselection.target = XA_STRING;
             event->xselection.property = NO_SUCH_ATOM;
         }},
        {"SelectionClear", 300000,
         [](Display*, Window panel, int, XEvent* event) {
             event->xselectionclear.type = SelectionClear;
             event->xselectionclear.window = panel;
             event->xselectionclear.selection = XA_PRIMARY;
         }},
        {"SelectionRequest from a window that does not exist", 20000,
         [](Display*, Window panel, int, XEvent* event) {
             event->xselectionrequest.type = SelectionRequest;
             event->xselectionrequest.owner = panel;
             event->xselectionrequest.requestor = NO_SUCH_WINDOW;
             event->xselectionrequest.selection = XA_PRIMARY;
             event->xselectionrequest.target = XA_STRING;
             event->xselectionrequest.property = XA_STRING;
         }},
    };
    for (int run_scale : {1, 2}) {
        scale = run_scale;
        for (const Row& row : rows) {
            const std::string what = std::string(row.what) + " at scale " + std::to_string(scale);
            ExternalApp app = start_calculator(scale);
            Display* dpy = app.display;
            ASSERT_TRUE(store_register(app, scale)) << what;
            send_flood(dpy, app.panel, row.count, row.make);
            EXPECT_TRUE(type_and_read(app, scale, "5", "5", ANSWER_MS)) << what << ", " << row.count;
            EXPECT_TRUE(registers_kept(app, scale)) << what;
            expect_quits_cleanly(app, what);
            external_stop(app);
        }
    }
}

// Resident memory of a process, in kB (0 when it cannot be read).
long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

// A flood that got ahead of the program (here: sent while it was stopped, so that all of it is
// waiting when it reads again) is worked through, and once the program is idle again its memory
// is back near what it was before: nothing of the flood is held for good.
TEST(HardeningClients, FloodThatGotAheadGivesItsMemoryBack) {
    constexpr int FLOOD = 300000;           // about 60 MB in Xlib's queue at once
    [[maybe_unused]] static constexpr long MARGIN_KB = 10 * 1024;  // what the program may keep of it
    for (int scale : {1, 2}) {
        const std::string what = "at scale " + std::to_string(scale);
        ExternalApp app = start_calculator(scale);
        Display* dpy = app.display;
        ASSERT_TRUE(store_register(app, scale)) << what;
        long idle_kb = resident_kb(app.program.pid);
        ASSERT_GT(idle_kb, 0);
        ASSERT_EQ(kill(app.program.pid, SIGSTOP), 0);
        send_flood(dpy, app.panel, FLOOD, client_message);
        ASSERT_EQ(kill(app.program.pid, SIGCONT), 0);
        EXPECT_TRUE(type_and_read(app, scale, "5", "5", ANSWER_MS)) << what;
#ifdef CIPHRONA_SANITIZED
        // The sanitizer's allocator holds freed memory back in quarantine: only the outcome counts.
#else
        long now_kb = 0;
        wait_until([&] { return (now_kb = resident_kb(app.program.pid)) - idle_kb <= MARGIN_KB; }, 30000);
        EXPECT_LE(now_kb - idle_kb, MARGIN_KB) << what << ": idle " << idle_kb << " kB, after the flood " << now_kb
                                               << " kB";
#endif
        EXPECT_TRUE(registers_kept(app, scale)) << what;
        expect_quits_cleanly(app, "after the flood " + what);
        external_stop(app);
    }
}

// Windows destroyed by another client. Without its panel the calculator ends, with one line on
// standard error and status 1; a destroyed register window is made anew by the next MEM, a
// destroyed digit menu closes without a choice and the next right press opens a new one.
TEST(HardeningClients, PanelDestroyedByAnotherClient) {
    struct Row {
        const char* what;
        std::function<void(Display*, Window panel)> destroy;
    };
    const Row rows[] = {
        {"destroyed", [](Display* dpy, Window panel) { XDestroyWindow(dpy, panel); }},
        {"reparented into a window that is then destroyed",
         [](Display* dpy, Window panel) {
             Window frame = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 400, 400, 0, 0, 0);
             XReparentWindow(dpy, panel, frame, 0, 0);
             XSync(dpy, False);
             XDestroyWindow(dpy, frame);
         }},
        {"destroyed while the register window is shown",
         [](Display* dpy, Window panel) {
             fake_character(dpy, 'M');
             XSync(dpy, False);
             wait_until([&] { return viewable_register_window(dpy) != None; });
             XDestroyWindow(dpy, panel);
         }},
    };
    for (const Row& row : rows) {
        ExternalApp app = start_calculator();
        ASSERT_TRUE(type_and_expect(app.display, app.panel, "\x7f" "2+3=", "5.00")) << row.what;
        row.destroy(app.display, app.panel);
        XSync(app.display, False);
        RunResult result = external_finish(app, 30);
        EXPECT_EQ(result.status, 1) << row.what << ": " << result.err;
        ASSERT_FALSE(result.err.empty()) << row.what;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << row.what << ": not one line: " << result.err;
        external_stop(app);
    }
}

TEST(HardeningClients, RegisterWindowDestroyedByAnotherClient) {
    ExternalApp app = start_calculator();
    Display* dpy = app.display;
    XSetErrorHandler(ignore_error);
    ASSERT_TRUE(store_register(app));
    // A DestroyNotify that another client made up, naming the panel, is no destroyed panel.
    XEvent forged{};
    forged.xdestroywindow.type = DestroyNotify;
    forged.xdestroywindow.event = forged.xdestroywindow.window = app.panel;
    XSendEvent(dpy, app.panel, False, StructureNotifyMask, &forged);
    XSync(dpy, False);
    for (bool shown : {true, false}) {
        const char* what = shown ? "destroyed while shown" : "destroyed while hidden";
        // MEM shows the register window; a second MEM hides it again for the hidden case.
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "M", "0.00")) << what;
        Window registers = None;
        ASSERT_TRUE(wait_until([&] { return (registers = viewable_register_window(dpy)) != None; })) << what;
        if (!shown) {
            ASSERT_TRUE(type_and_expect(dpy, app.panel, "M", "0.00")) << what;
            ASSERT_TRUE(wait_until([&] { return !viewable(dpy, registers); })) << what;
        }
        XDestroyWindow(dpy, registers);
        XSync(dpy, False);
        // STO paints the register window when it is shown; the program goes on.
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "9s5\x7f", "0.00")) << what;
        // MEM makes a new one, shown, and the next hides it.
        Window fresh = None;
        for (int press = 0; press < 2 && fresh == None; press++) {
            ASSERT_TRUE(type_and_expect(dpy, app.panel, "M", "0.00")) << what;
            wait_until([&] { return (fresh = viewable_register_window(dpy)) != None; }, 3000);
        }
        ASSERT_NE(fresh, static_cast<Window>(None)) << what << ": MEM shows no register window";
        EXPECT_NE(fresh, registers) << what;
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "M", "0.00")) << what;
        EXPECT_TRUE(wait_until([&] { return !viewable(dpy, fresh); })) << what;
    }
    EXPECT_TRUE(registers_kept(app));
    EXPECT_TRUE(type_and_expect(dpy, app.panel, "\x7f" "r5", "9.00"));
    expect_quits_cleanly(app, "after the register window was destroyed");
    external_stop(app);
}

TEST(HardeningClients, DigitMenuDestroyedByAnotherClient) {
    ExternalApp app = start_calculator();
    Display* dpy = app.display;
    XSetErrorHandler(ignore_error);
    ASSERT_TRUE(store_register(app));
    ASSERT_TRUE(type_and_expect(dpy, app.panel, "6", "6"));
    Window first_menu = None;
    for (int round = 0; round < 2; round++) {
        // A right press on STO opens the digit menu under the pointer.
        int x, y;
        key_face_centre(dpy, app.panel, 's', &x, &y);
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
        XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
        XSync(dpy, False);
        Window menu = None;
        ASSERT_TRUE(wait_until([&] {
            menu = find_window_named(dpy, "ciphrona digits");
            return menu != None && viewable(dpy, menu);
        })) << "round " << round << ": no digit menu";
        if (round == 0) {
            first_menu = menu;
            XDestroyWindow(dpy, menu);
            XSync(dpy, False);
        } else {
            EXPECT_NE(menu, first_menu) << "the second menu is the destroyed one";
        }
        // Released away from the menu's entries: no choice either way.
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y + 200, CurrentTime);
        XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
        XSync(dpy, False);
        // The release pressed STO, which waits for its register; clr ends that.
        ASSERT_TRUE(type_and_expect(dpy, app.panel, "\x7f\x7f" "6", "6")) << "round " << round;
    }
    EXPECT_TRUE(registers_kept(app));
    expect_quits_cleanly(app, "after the digit menu was destroyed");
    external_stop(app);
}

// Another client turns the keyboard map over and over while the user types: the calculator
// reads whatever the keys mean at the moment, and keeps going.
TEST(HardeningClients, KeyboardRemappedWhileTyping) {
    ExternalApp app = start_calculator();
    Display* dpy = app.display;
    ASSERT_TRUE(store_register(app));
    int first = 0, last = 0, per = 0;
    XDisplayKeycodes(dpy, &first, &last);
    KeySym* saved = XGetKeyboardMapping(dpy, static_cast<KeyCode>(first), last - first + 1, &per);
    ASSERT_NE(saved, nullptr);
    KeyCode one = XKeysymToKeycode(dpy, XK_1), two = XKeysymToKeycode(dpy, XK_2);
    focus_window(dpy, app.panel);
    for (int i = 0; i < 2000; i++) {
        KeySym syms[2] = {static_cast<KeySym>(i % 2 ? XK_1 : XK_2), static_cast<KeySym>(i % 2 ? XK_exclam : XK_at)};
        XChangeKeyboardMapping(dpy, one, 2, syms, 1);
        XTestFakeKeyEvent(dpy, one, True, CurrentTime);
        XTestFakeKeyEvent(dpy, one, False, CurrentTime);
        XTestFakeKeyEvent(dpy, two, True, CurrentTime);
        XTestFakeKeyEvent(dpy, two, False, CurrentTime);
        if (i % 100 == 0) XSync(dpy, False);
    }
    XChangeKeyboardMapping(dpy, static_cast<KeyCode>(first), per, saved, last - first + 1);
    XFree(saved);
    XSync(dpy, False);
    EXPECT_TRUE(type_and_expect(dpy, app.panel, "\x7f" "12+3=", "15.00", ANSWER_MS));
    EXPECT_TRUE(registers_kept(app));
    expect_quits_cleanly(app, "after the keyboard remaps");
    external_stop(app);
}

// A display that accepts the connection and then never answers: the calculator gives up after
// its own bound with the usual message and status 1, named by DISPLAY or by -d.
TEST(HardeningClients, DisplayThatNeverAnswers) {
    // A listening socket at the port of some TCP display number that nobody serves; it is never
    // accepted from, so every connection to it waits for the server's greeting for ever.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int number = -1;
    for (int n = 400; n < 1400 && number < 0; n++) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
    }
    ASSERT_GE(number, 0) << "no free port";
    ASSERT_EQ(listen(listener, 16), 0);
    const std::string name = "127.0.0.1:" + std::to_string(number);
    ChildProcess by_env = spawn_program(CIPHRONA_BINARY, {"-h", HELP_FILE}, {"DISPLAY=" + name});
    ChildProcess by_option = spawn_program(CIPHRONA_BINARY, {"-d", name, "-h", HELP_FILE}, {"DISPLAY"});
    // The same when the parent left the alarm blocked (the mask goes across exec) or ignored.
    sigset_t alarm_only, before;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm_only, &before);
    ChildProcess alarm_blocked = spawn_program(CIPHRONA_BINARY, {"-h", HELP_FILE}, {"DISPLAY=" + name});
    sigprocmask(SIG_SETMASK, &before, nullptr);
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGALRM, &ignore, &previous);
    ChildProcess alarm_ignored = spawn_program(CIPHRONA_BINARY, {"-h", HELP_FILE}, {"DISPLAY=" + name});
    sigaction(SIGALRM, &previous, nullptr);
    struct Row {
        const char* name;
        ChildProcess* child;
    };
    for (const Row& row : {Row{"by DISPLAY", &by_env}, Row{"by -d", &by_option},
                           Row{"SIGALRM blocked", &alarm_blocked}, Row{"SIGALRM ignored", &alarm_ignored}}) {
        RunResult result = wait_program(*row.child, 60);
        EXPECT_EQ(result.status, 1) << row.name << ": " << result.err;
        EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": Couldn't open display " + name + "\n") << row.name;
    }
    close(listener);
}
