// The paper tape kept between runs by the real program: its lines back after QUIT and SIGTERM, the
// file held to its bound with the newest lines (and a killed rewrite's temporary removed), files
// that cannot be used set aside with one message, a kill -9 at any moment leaving a usable file, and
// nothing read or written with keepState off.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "config/kept_tape.h"
#include "config/state_files.h"
#include "support/external_app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string HELP_FILE = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
const std::vector<std::string> ARGS = {"-h", HELP_FILE};
const char* BOTH_ON = "ciphrona.keepState: true\nciphrona.tape: true\n";

// A private home with the resources given in an XENVIRONMENT file.
struct Place {
    std::string home;
    std::string directory;  // the state directory
    std::string path;       // the tape file in it
    std::vector<std::string> env;
};

Place make_place(const char* resources) {
    Place place;
    place.home = make_scratch_directory("ciphrona-tape-home-");
    place.directory = place.home + "/state/ciphrona";
    place.path = place.directory + "/tape";
    std::string file = make_scratch_directory("ciphrona-tape-resources-") + "/resources";
    write_scratch_file(file, resources);
    place.env = {"HOME=" + place.home, "XDG_STATE_HOME=" + place.home + "/state", "XENVIRONMENT=" + file};
    return place;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's tape lines (their texts), checked as the program reads them; `usable` false when a line
// after the first is not one. A last line without its newline is dropped.
struct FileLines {
    bool usable = false;
    std::vector<std::string> texts;
};
FileLines file_lines(const std::string& path) {
    FileLines lines;
    std::string text = file_text(path);
    const std::string first = std::string(TAPE_FIRST_LINE) + std::to_string(TAPE_FORMAT_VERSION) + "\n";
    if (text.compare(0, first.size(), first) != 0) return lines;
    std::size_t at = first.size();
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line.empty() || line[0] == '#') continue;
        TapeEntry entry{};
        if (!parse_tape_record(line.data(), static_cast<long>(line.size()), &entry)) return lines;
        lines.texts.push_back(entry.text);
    }
    lines.usable = true;
    return lines;
}

// The whole tape as the program copies it: Ctrl+Insert with the pointer over the tape window, the
// CLIPBOARD asked for until it holds what the program offers.
std::string copied_tape(ExternalApp& app) {
    Display* dpy = app.display;
    Window window = wait_for_window_named(dpy, "ciphrona tape");
    if (window == None || !wait_until([&] { return viewable(dpy, window); })) return "(no tape window)";
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 20, 20, &x, &y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L), insert = XKeysymToKeycode(dpy, XK_Insert);
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, insert, True, CurrentTime);
    XTestFakeKeyEvent(dpy, insert, False, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XSync(dpy, False);
    const Window requestor = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), property = XInternAtom(dpy, "TAPE_TEST", False);
    std::string text = "(nothing copied)";
    wait_until([&] {
        if (XGetSelectionOwner(dpy, clipboard) == None) return false;
        XConvertSelection(dpy, clipboard, XInternAtom(dpy, "UTF8_STRING", False), property, requestor, CurrentTime);
        XSync(dpy, False);
        XEvent notify{};
        if (!wait_until([&] { return XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &notify) == True; }, 2000))
            return false;
        if (notify.xselection.property == None) return false;
        text = read_property(dpy, requestor, "TAPE_TEST").bytes;
        return true;
    });
    XDestroyWindow(dpy, requestor);
    return text;
}

bool file_holds(const std::string& path, const std::vector<std::string>& texts) {
    return wait_until([&] {
        FileLines lines = file_lines(path);
        return lines.usable && lines.texts == texts;
    });
}

// A process number that no process has now: one of a child that has ended.
pid_t ended_process() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

struct EndRow {
    const char* name;
    std::function<void(ExternalApp&)> end;
    int status;
};

TEST(KeptTape, LinesComeBackAfterQuitAndSigterm) {
    const EndRow rows[] = {
        {"quit_key", [](ExternalApp& app) { external_type(app, "q"); }, 0},
        {"sigterm", [](ExternalApp& app) { kill(app.program.pid, SIGTERM); }, 128 + SIGTERM},
    };
    for (const EndRow& row : rows) {
        Place place = make_place(BOTH_ON);
        ExternalApp first = external_start(CIPHRONA_BINARY, ARGS, place.env);
        external_type(first, "12+3=");
        // Each line is in the file once made, before the program ends.
        ASSERT_TRUE(file_holds(place.path, {"12.00 +", "3.00 = 15.00"})) << row.name;
        row.end(first);
        RunResult ended = external_finish(first);
        external_stop(first);
        EXPECT_EQ(ended.status, row.status) << row.name << ": " << ended.err;
        EXPECT_EQ(ended.err, "") << row.name;
        // The next run shows them, and its own lines follow them.
        ExternalApp second = external_start(CIPHRONA_BINARY, ARGS, place.env);
        EXPECT_EQ(copied_tape(second), "12.00 +\n3.00 = 15.00\n") << row.name;
        focus_window(second.display, second.panel);
        external_type(second, "2S");
        EXPECT_TRUE(file_holds(place.path, {"12.00 +", "3.00 = 15.00", "SQRT 2.00 = 1.41"})) << row.name;
        external_type(second, "q");
        EXPECT_EQ(external_finish(second).err, "") << row.name;
        external_stop(second);
    }
    // A kept tape is recorded from the start, even with the tape not asked for at start-up.
    Place place = make_place("ciphrona.keepState: true\n");
    ASSERT_EQ(mkdir((place.home + "/state").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(place.directory.c_str(), 0700), 0);
    write_scratch_file(place.path, "ciphrona tape 1\nR 7 5 3.00 = 15.00\n");
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    external_type(app, "4+");
    EXPECT_TRUE(file_holds(place.path, {"3.00 = 15.00", "4.00 +"}));
    external_type(app, "q");
    EXPECT_EQ(external_finish(app).err, "");
    external_stop(app);
}

TEST(KeptTape, TheFileIsHeldToItsBoundWithTheNewestLines) {
    Place place = make_place(BOTH_ON);
    ASSERT_EQ(mkdir((place.home + "/state").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(place.directory.c_str(), 0700), 0);
    // Some 2 MiB of numbered lines, the newest last.
    std::string text = "ciphrona tape 1\n";
    std::vector<std::string> texts;
    for (int n = 0; text.size() < 2 * 1024 * 1024; n++) {
        std::string line = std::to_string(n) + ".00 +";
        texts.push_back(line);
        text += "O 0 " + std::to_string(line.size() - 2) + " " + line + "\n";
    }
    write_scratch_file(place.path, text);
    // A temporary that a rewrite killed long ago left: the next rewrite removes it.
    const std::string stale = place.path + "." + std::to_string(ended_process()) + ".new";
    write_scratch_file(stale, "torn");
    const timespec long_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), long_ago, 0), 0);
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    external_type(app, "7+");
    std::vector<std::string> newest(texts.end() - (TAPE_LINES - 1), texts.end());
    newest.push_back("7.00 +");
    EXPECT_TRUE(file_holds(place.path, newest));
    struct stat status;
    ASSERT_EQ(stat(place.path.c_str(), &status), 0);
    EXPECT_LE(status.st_size, TAPE_FILE_LIMIT);
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the temporary of a killed rewrite";
    // Lines go on being appended.
    external_type(app, "8+");
    newest.push_back("8.00 +");
    EXPECT_TRUE(file_holds(place.path, newest));
    external_type(app, "q");
    RunResult result = external_finish(app);
    external_stop(app);
    EXPECT_EQ(result.err, "");
}

struct BadFileRow {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* problem;
};

TEST(KeptTape, AFileThatCannotBeUsedIsSetAsideWithOneMessage) {
    const BadFileRow rows[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
        {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "is not a regular file"},
        {"binary_junk",
         [](const std::string& path) { write_scratch_file(path, std::string("\x7f" "ELF\x02\x01\0\0junk", 12)); },
         "is not a tape file"},
        {"foreign", [](const std::string& path) { write_scratch_file(path, "12 + 3 = 15\n"); }, "is not a tape file"},
        {"future_version", [](const std::string& path) { write_scratch_file(path, "ciphrona tape 9\nO 0 4 1.00 +\n"); },
         "is of a later version (9) than this program reads (1)"},
        {"a_line_not_understood",
         [](const std::string& path) { write_scratch_file(path, "ciphrona tape 1\nO 0 4 1.00 +\nO 9 9 1.00 +\n"); },
         "line 3 is not understood"},
        {"a_nul_in_a_line",
         [](const std::string& path) { write_scratch_file(path, std::string("ciphrona tape 1\nO 0 4 1.\0 +\n", 28)); },
         "line 2 is not understood"},
    };
    for (const BadFileRow& row : rows) {
        Place place = make_place(BOTH_ON);
        ASSERT_EQ(mkdir((place.home + "/state").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(place.directory.c_str(), 0700), 0);
        row.make(place.path);
        ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
        // A fresh tape: nothing of the file is used, and a new file holds the new line.
        external_type(app, "5+");
        EXPECT_TRUE(file_holds(place.path, {"5.00 +"})) << row.name;
        EXPECT_EQ(copied_tape(app), "5.00 +\n") << row.name;
        focus_window(app.display, app.panel);
        external_type(app, "q");
        RunResult result = external_finish(app);
        external_stop(app);
        EXPECT_EQ(result.status, 0) << row.name;
        EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": tape file " + place.path + " " + row.problem +
                                  "; set aside as " + place.path + ".bad, starting afresh\n")
            << row.name;
        struct stat status;
        EXPECT_EQ(lstat((place.path + ".bad").c_str(), &status), 0) << row.name;
    }
}

TEST(KeptTape, AKillAtAnyMomentLeavesAUsableFile) {
    Place place = make_place(BOTH_ON);
    XServer server = start_xserver("800x900x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    std::vector<std::string> env = place.env;
    env.push_back("DISPLAY=" + server.display);
    std::mt19937 random(24);
    std::size_t kept = 0;
    for (int round = 0; round < 30; round++) {
        ChildProcess child = spawn_program(CIPHRONA_BINARY, ARGS, env);
        Window panel = wait_for_window_named(dpy, "ciphrona");
        ASSERT_NE(panel, None) << "round " << round;
        ASSERT_TRUE(wait_until([&] { return focus_window(dpy, panel); })) << "round " << round;
        // A burst of lines, each an append, and a kill somewhere in it; 30 rounds of 30 lines stay
        // within the tape's ring, so that no line is let go.
        for (int k = 0; k < 30; k++) {
            fake_character(dpy, static_cast<unsigned char>('1' + (round + k) % 9));
            fake_character(dpy, '+');
        }
        XSync(dpy, False);
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(child.pid, SIGKILL);
        RunResult result = wait_program(child);
        EXPECT_EQ(result.status, 128 + SIGKILL);
        // The file the last run left was used whole: no message set it aside.
        EXPECT_EQ(result.err, "") << "round " << round;
        if (access(place.path.c_str(), F_OK) == 0) {
            FileLines lines = file_lines(place.path);
            EXPECT_TRUE(lines.usable) << "round " << round;
            EXPECT_GE(lines.texts.size(), kept) << "round " << round << ": lines lost";
            kept = lines.texts.size();
        }
        ASSERT_TRUE(wait_until([&] { return find_window_named(dpy, "ciphrona") == None; }));
    }
    EXPECT_GT(kept, 0u);
    EXPECT_NE(access((place.path + ".bad").c_str(), F_OK), 0);
    XCloseDisplay(dpy);
    stop_xserver(server);
}

TEST(KeptTape, OffNothingIsReadOrWritten) {
    const char* kept = "ciphrona tape 1\nR 7 5 3.00 = 15.00\n";
    const char* const resources[] = {"ciphrona.tape: true\n", "ciphrona.tape: true\nciphrona.keepState: false\n"};
    for (const char* resource : resources) {
        Place place = make_place(resource);
        ASSERT_EQ(mkdir((place.home + "/state").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(place.directory.c_str(), 0700), 0);
        write_scratch_file(place.path, kept);
        ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
        external_type(app, "12+3=");
        EXPECT_EQ(copied_tape(app), "12.00 +\n3.00 = 15.00\n") << resource;
        focus_window(app.display, app.panel);
        external_type(app, "q");
        RunResult result = external_finish(app);
        external_stop(app);
        EXPECT_EQ(result.err, "") << resource;
        EXPECT_EQ(file_text(place.path), kept) << resource;
        struct stat status;
        EXPECT_NE(lstat((place.directory + "/state").c_str(), &status), 0) << resource;
    }
}

}  // namespace
