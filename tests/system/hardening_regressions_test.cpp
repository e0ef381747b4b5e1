// Cases the fuzz targets found, kept as plain tests of the program's own start-up and keys.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/external_app.h"
#include "support/app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"
#include "support/xserver.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

// A register that cannot be shown (0 / 0 stored by STO /) puts the calculator in the error state
// when the register window paints it; the display then shows the "Error" its text holds, not
// the number it showed before.
TEST(HardeningRegressions, RegisterWindowErrorShowsInTheDisplay) {
    app_start();
    struct Row {
        std::string keys;
    };
    const Row rows[] = {{"s/3M"}, {"M0s/5"}, {"9s00s/0M"}};
    for (const Row& row : rows) {
        reset_calculator();
        if (calc.registers_shown) press_keys("M");
        press_keys(row.keys);
        EXPECT_NE(calc.error, 0) << "keys: " << row.keys;
        EXPECT_STREQ(calc.display, "Error") << "keys: " << row.keys;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, calc.display) << "keys: " << row.keys;
        std::string why;
        EXPECT_TRUE(wait_until([&] { return display_shows(test_display(), frontend.panel_window, "Error", &why); }))
            << "keys: " << row.keys << ": " << why;
        press_keys("M");  // MEM passes the error lock and hides the window
    }
}

// Geometries with positions at the ends of int: the program starts (no overflow on the way to
// the windows' positions; the sanitizer build stops at one), puts the panel within the X
// protocol's 16-bit coordinates, and ends on the delete request as usual.
TEST(HardeningRegressions, ExtremeGeometriesStayInsideTheProtocol) {
    struct Row {
        std::string geometry;
        int x, y;  // where the panel's border corner ends up
    };
    const int last_x = 32767 - REGISTER_WINDOW_OFFSET - PANEL_WIDTH - 4;  // both windows and their borders
    const int last_y = 32767 - PANEL_HEIGHT - 4;
    const Row rows[] = {
        {"+2147483647+2147483647", last_x, last_y},
        {"=-+2147483647-+2147483647", -32768, -32768},  // right and bottom edges far beyond the left and top
        {"+-2147483647+-2147483647", -32768, -32768},
        {"+70000-70000", last_x, -32768},
        {"=-0-0", 800 - PANEL_WIDTH, 600 - PANEL_HEIGHT},
    };
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    for (const Row& row : rows) {
        ChildProcess child =
            spawn_on(server, CIPHRONA_BINARY, {"-g", row.geometry, "-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"});
        Window panel = wait_for_window_named(dpy, "ciphrona");
        ASSERT_NE(panel, static_cast<Window>(None)) << "geometry " << row.geometry;
        WindowPosition where = window_position(dpy, panel);
        EXPECT_EQ(where.x, row.x) << "geometry " << row.geometry;
        EXPECT_EQ(where.y, row.y) << "geometry " << row.geometry;
        send_protocol_message(dpy, panel, "WM_DELETE_WINDOW");
        RunResult result = wait_program(child, 20);
        EXPECT_EQ(result.status, 0) << "geometry " << row.geometry << ": " << result.err;
        EXPECT_EQ(result.err, "") << "geometry " << row.geometry;
        wait_until([&] { return find_window_named(dpy, "ciphrona") == None; });
    }
    XCloseDisplay(dpy);
    stop_xserver(server);
}

// A resource file that is no regular file is passed over like a missing one: a FIFO would hold
// start-up until something wrote to it, /dev/zero would never end, a directory reads nothing.
TEST(HardeningRegressions, ResourceFileThatIsNoRegularFile) {
    struct Row {
        const char* what;
        std::string make;  // shell command that makes $HOME/xciphron.res
    };
    const Row rows[] = {
        {"a FIFO", "mkfifo \"$HOME/xciphron.res\""},
        {"/dev/zero", "ln -s /dev/zero \"$HOME/xciphron.res\""},
        {"a directory", "mkdir \"$HOME/xciphron.res\""},
    };
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    for (const Row& row : rows) {
        std::string home = "/tmp/ciphrona-res-XXXXXX";
        ASSERT_NE(mkdtemp(home.data()), nullptr);
        ASSERT_EQ(std::system(("HOME='" + home + "' sh -c '" + row.make + "'").c_str()), 0) << row.what;
        ChildProcess child = spawn_on(server, CIPHRONA_BINARY, {"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"},
                                      {"HOME=" + home});
        Window panel = wait_for_window_named(dpy, "ciphrona");
        EXPECT_NE(panel, static_cast<Window>(None)) << row.what << ": the program did not start";
        if (panel != None) {
            EXPECT_TRUE(wait_until([&] { return display_shows(dpy, panel, "0.00"); })) << row.what;
            send_protocol_message(dpy, panel, "WM_DELETE_WINDOW");
        }
        RunResult result = wait_program(child, panel != None ? 20 : 1);
        EXPECT_EQ(result.status, 0) << row.what << ": " << result.err;
        wait_until([&] { return find_window_named(dpy, "ciphrona") == None; });
        std::system(("rm -rf '" + home + "'").c_str());
    }
    XCloseDisplay(dpy);
    stop_xserver(server);
}

// A help file that is no regular file counts as not found: a FIFO named with -h (or met along
// PATH) would otherwise hold start-up until something wrote to it.
TEST(HardeningRegressions, HelpFileThatIsAFifo) {
    std::string dir = "/tmp/ciphrona-help-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string fifo = dir + "/ciphrona.hel";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    struct Row {
        const char* what;
        std::vector<std::string> args, env;
    };
    const Row rows[] = {
        {"named with -h", {"-h", fifo}, {}},
        {"found along PATH", {"-h", "ciphrona.hel"}, {"PATH=/nonexistent:" + dir}},
    };
    for (const Row& row : rows) {
        ChildProcess child = spawn_on(server, CIPHRONA_BINARY, row.args, row.env);
        Window panel = wait_for_window_named(dpy, "ciphrona");
        EXPECT_NE(panel, static_cast<Window>(None)) << row.what << ": the program did not start";
        if (panel != None) {
            send_protocol_message(dpy, panel, "WM_DELETE_WINDOW");
        }
        RunResult result = wait_program(child, panel != None ? 20 : 1);
        EXPECT_EQ(result.status, 0) << row.what;
        EXPECT_NE(result.err.find("Help file: "), std::string::npos) << row.what << ": " << result.err;
        wait_until([&] { return find_window_named(dpy, "ciphrona") == None; });
    }
    XCloseDisplay(dpy);
    stop_xserver(server);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A regular file that never ends, as the resource file in HOME or the current directory: start-up
// reads a bounded part of it, says so in one line, and the calculator starts.
TEST(HardeningRegressions, ResourceFileThatNeverEnds) {
    struct Row {
        const char* what;
        bool in_home;   // else in the current directory
        bool pagemap;   // a symbolic link to /proc/self/pagemap, else a sparse file of 15 TiB
        bool appended;  // a file that the test keeps appending to while the program starts
    };
    const Row rows[] = {
        {"a sparse file of 15 TiB in HOME", true, false, false},
        {"a sparse file of 15 TiB in the current directory", false, false, false},
        {"a link to /proc/self/pagemap in HOME", true, true, false},
        {"a file being appended to in HOME", true, false, true},
    };
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (const Row& row : rows) {
        const std::string home = make_scratch_directory("ciphrona-res-"), current = make_scratch_directory("ciphrona-res-");
        const std::string file = (row.in_home ? home : current) + "/xciphron.res";
        const std::string head = "c1 5 before the hole\n";
        if (row.pagemap) {
            ASSERT_EQ(symlink("/proc/self/pagemap", file.c_str()), 0) << row.what;
        } else if (row.appended) {
            write_scratch_file(file, head);
        } else {
            ASSERT_NE(write_sparse_file(file, head, 15LL << 40), 0) << row.what;
        }
        // The appended file already holds 2 MiB when the program starts, and grows until the
        // calculator has started, up to 256 MiB.
        std::atomic<bool> started = false;
        std::thread appender;
        std::string lines;
        while (lines.size() < 65536) lines += "c2 7 appended\n";
        auto append = [&](long bytes) {
            int fd = open(file.c_str(), O_WRONLY | O_APPEND);
            for (long written = 0; !started && written < bytes; written += static_cast<long>(lines.size()))
                if (write(fd, lines.data(), lines.size()) < 0) break;
            close(fd);
        };
        if (row.appended) {
            append(2L << 20);
            appender = std::thread([&] { append(256L << 20); });
        }
        ASSERT_EQ(chdir(current.c_str()), 0);
        ChildProcess child = spawn_on(server, CIPHRONA_BINARY, {"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"},
                                      {"HOME=" + home, "XDG_CONFIG_HOME"});
        ASSERT_EQ(chdir(here), 0);
        Window panel = wait_for_window_named(dpy, "ciphrona", 60000);
        EXPECT_NE(panel, static_cast<Window>(None)) << row.what << ": the program did not start";
        if (panel != None) {
            EXPECT_TRUE(wait_until([&] { return display_shows(dpy, panel, "0.00"); })) << row.what;
            started = true;
            // CON 1 shows what the file gave constant 1: its first line was read.
            EXPECT_TRUE(type_and_expect(dpy, panel, "#1", row.pagemap ? "1.41" : "5.00")) << row.what;
            send_protocol_message(dpy, panel, "WM_DELETE_WINDOW");
        }
        started = true;
        if (appender.joinable()) appender.join();
        RunResult result = wait_program(child, panel != None ? 20 : 1);
        EXPECT_EQ(result.status, 0) << row.what;
        EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": Resource file: " + file +
                                  " is longer than 1 MiB, the rest is ignored\n")
            << row.what;
        wait_until([&] { return find_window_named(dpy, "ciphrona") == None; });
    }
    XCloseDisplay(dpy);
    stop_xserver(server);
}

// A help file that is the header and then a hole of 15 TiB: "?" answers that the file has no help
// for the key, and the keys work on.
TEST(HardeningRegressions, HelpFileThatNeverEnds) {
    const std::string file = make_scratch_directory("ciphrona-help-") + "/ciphrona.hel";
    ASSERT_NE(write_sparse_file(file, "_ciphrona.help_\n", 15LL << 40), 0);
    ExternalApp app = external_launch(CIPHRONA_BINARY, {"-h", file});
    Display* dpy = app.display;
    ChildProcess& child = app.program;
    Window panel = app.panel;
    ASSERT_NE(panel, static_cast<Window>(None));
    ASSERT_TRUE(type_and_expect(dpy, panel, "7", "7"));
    auto shows = [&](const char* text) {
        return wait_until([&] { return area_shows_text(dpy, panel, "fixed", 5, 15, text, 0, 0, 309, 18); }, 60000);
    };
    // The first "?" explains itself; after that "?" and a key explain the key.
    for (const char* keys : {"?", "?+"}) {
        for (const char* c = keys; *c != '\0'; c++) fake_character(dpy, static_cast<unsigned char>(*c));
        EXPECT_TRUE(shows("No help for this item.")) << keys;
        fake_character(dpy, '1');  // dismisses, does nothing else
        std::string why;
        EXPECT_TRUE(wait_until([&] { return display_shows(dpy, panel, "7.00", &why); })) << keys << ": " << why;
    }
    fake_character(dpy, 'q');
    XSync(dpy, False);
    RunResult result = wait_program(child, 60);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": Help file: " + file +
                              " is longer than 1 MiB, the rest is ignored\n");
    XCloseDisplay(dpy);
    stop_xserver(app.server);
}

// A choice from the digit menu in the error state does nothing, as its key would: it would run
// its operation past the error lock, on the error text, and change the value and the display
// text while the display goes on showing the error.
TEST(HardeningRegressions, DigitChoiceInTheErrorStateDoesNothing) {
    app_start();
    struct Row {
        int position;  // in MENU_KEYS: 0 ACC, 1 CON, 2 EXCH, 3 FUN, 4 "<", 5 ">", 6 RCL, 7 STO
        int choice;    // 1..10 for the digits 0..9
    };
    const Row rows[] = {{0, 5}, {1, 4}, {2, 2}, {3, 1}, {4, 5}, {5, 2}, {6, 1}, {7, 10}};
    for (const Row& row : rows) {
        reset_calculator();
        press_keys("1/0=");
        ASSERT_NE(calc.error, 0);
        const std::string shown = calc.display;
        const double value = calc.value;
        const int accuracy = calc.accuracy;
        const double register_9 = calc.registers[9];
        apply_digit_choice(row.position, row.choice);
        app_pump();
        EXPECT_NE(calc.error, 0) << "menu position " << row.position;
        EXPECT_EQ(std::string(calc.display), shown) << "menu position " << row.position;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, calc.display) << "menu position " << row.position;
        EXPECT_EQ(calc.value, value) << "menu position " << row.position;
        EXPECT_EQ(calc.accuracy, accuracy) << "menu position " << row.position;
        EXPECT_EQ(calc.registers[9], register_9) << "menu position " << row.position;
        EXPECT_EQ(calc.pending_key, 0) << "menu position " << row.position;
    }
}
