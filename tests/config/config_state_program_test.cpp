// Continuous memory in the real program: the registers and modes kept through every way the program
// ends, a kill at any moment, files that cannot be used, a state directory that cannot be made, two
// instances at once, and nothing at all written with the resource off.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "config/kept_state.h"
#include "config/state_files.h"
#include "support/external_app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"

#include <X11/Xlib.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string HELP_FILE = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
const std::vector<std::string> ARGS = {"-h", HELP_FILE};

// A private home with the resource given in an XENVIRONMENT file, and a state directory in it.
struct Place {
    std::string home;
    std::string state_home;  // XDG_STATE_HOME
    std::string path;        // the state file
    std::vector<std::string> env;
};

Place make_place(const char* resource = "ciphrona.keepState: true\n") {
    Place place;
    place.home = make_scratch_directory("ciphrona-kept-home-");
    place.state_home = place.home + "/state";
    place.path = place.state_home + "/ciphrona/state";
    std::string resources = make_scratch_directory("ciphrona-kept-resources-") + "/resources";
    write_scratch_file(resources, resource != nullptr ? resource : "");
    place.env = {"HOME=" + place.home, "XDG_STATE_HOME=" + place.state_home, "XENVIRONMENT=" + resources};
    return place;
}

struct Kept {
    StateRead read = STATE_READ_ABSENT;
    bool parsed = false;
    KeptState state{};
    std::string problem;
};

Kept read_kept(const std::string& path) {
    static char buffer[STATE_FILE_READ_LIMIT + 1];
    Kept kept;
    long length = 0;
    kept.read = read_state_file(path.c_str(), buffer, sizeof buffer, &length);
    if (kept.read != STATE_READ_OK) return kept;
    unsigned present = 0;
    char problem[TEXT_SIZE] = "";
    kept.parsed = parse_kept_state(buffer, length, &kept.state, &present, problem);
    kept.problem = problem;
    return kept;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every register and every mode away from its start-up value, the registers with values that only
// a full-precision file gives back.
const std::string SET_EVERYTHING =
    ".25s0" "2Ss1" "3Rs2" "3.5s3" "4.5s4" "5.5s5" "6.5s6" "7.5s7" "8.5s8" "9.5s9" "A5" "\x12" "\x0e" "H";

KeptState everything_set(double r9) {
    KeptState state{};
    const double values[REGISTER_COUNT] = {0.25, std::sqrt(2.0), 1.0 / 3.0, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, r9};
    for (int n = 0; n < REGISTER_COUNT; n++) state.registers[n] = values[n];
    state.base = BASE_HEX;
    state.angle = ANGLE_RAD;
    state.notation = NOTATION_SCI;
    state.accuracy = 5;
    return state;
}

void expect_kept(const Kept& kept, const KeptState& expected, const char* name) {
    ASSERT_TRUE(kept.parsed) << name << ": read " << kept.read << ", " << kept.problem;
    for (int n = 0; n < REGISTER_COUNT; n++)
        EXPECT_EQ(bits(kept.state.registers[n]), bits(expected.registers[n]))
            << name << " r" << n << " " << kept.state.registers[n] << " != " << expected.registers[n];
    EXPECT_EQ(kept.state.base, expected.base) << name;
    EXPECT_EQ(kept.state.angle, expected.angle) << name;
    EXPECT_EQ(kept.state.notation, expected.notation) << name;
    EXPECT_EQ(kept.state.accuracy, expected.accuracy) << name;
}

// Every write of the state file waits for the disk twice (the file, then its directory): on a busy
// machine an ending or a change may take seconds, so the bounds here are generous.
constexpr int FINISH_SECONDS = 60;
constexpr int KEPT_WAIT_MS = 60000;

// Waits until the file holds the whole state the keys typed so far made.
bool wait_for_kept(const std::string& path, const KeptState& expected) {
    return wait_until(
        [&] {
            Kept kept = read_kept(path);
            return kept.parsed && same_kept_state(kept.state, expected);
        },
        KEPT_WAIT_MS);
}

struct ExitRow {
    const char* name;
    // Ends the program; keys typed first are handled by then unless the way bypasses the queue.
    std::function<void(ExternalApp&)> end;
    bool bypasses_events;  // a signal or a lost server: wait for the keys' state first
    double r9;              // the ninth register the keys leave
    int status;
};

TEST(KeptState, EveryRegisterAndModeComesBackWhateverEndsTheProgram) {
    const ExitRow rows[] = {
        {"quit_key", [](ExternalApp& app) { external_type(app, "q"); }, false, 9.5, 0},
        // FUN 0 stores and quits in one event: only the write at exit keeps that last store.
        {"quit_in_the_changing_event", [](ExternalApp& app) { external_type(app, "\x06" "0"); }, false, 7, 0},
        {"window_manager_close",
         [](ExternalApp& app) { send_protocol_message(app.display, app.panel, "WM_DELETE_WINDOW"); }, false, 9.5,
         0},
        {"panel_destroyed",
         [](ExternalApp& app) {
             XDestroyWindow(app.display, app.panel);
             XSync(app.display, False);
         },
         true, 9.5, 1},
        {"sigterm", [](ExternalApp& app) { kill(app.program.pid, SIGTERM); }, true, 9.5, 128 + SIGTERM},
        {"sighup", [](ExternalApp& app) { kill(app.program.pid, SIGHUP); }, true, 9.5, 128 + SIGHUP},
        {"server_gone",
         [](ExternalApp& app) {
             XCloseDisplay(app.display);
             app.display = nullptr;
             stop_xserver(app.server);
         },
         true, 9.5, 1},
        // OFF only iconifies: the program goes on and a later QUIT still writes.
        {"off_then_quit",
         [](ExternalApp& app) {
             external_type(app, "o");
             external_type(app, "q");
         },
         false, 9.5, 0},
    };
    for (const ExitRow& row : rows) {
        Place place = make_place();
        write_scratch_file(place.home + "/xciphron.res", "f0 7s9q store 7 and quit\n");
        ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
        external_type(app, SET_EVERYTHING);
        KeptState expected = everything_set(row.r9);
        if (row.bypasses_events) {
            ASSERT_TRUE(wait_for_kept(place.path, expected)) << row.name;
        }
        row.end(app);
        RunResult result = external_finish(app, FINISH_SECONDS);
        external_stop(app);
        EXPECT_EQ(result.status, row.status) << row.name << ": " << result.err;
        if (row.status != 1) {
            EXPECT_EQ(result.err, "") << row.name;
        }
        expect_kept(read_kept(place.path), expected, row.name);
        EXPECT_EQ(directory_entries(place.state_home + "/ciphrona"), std::vector<std::string>{"state"}) << row.name;
        struct stat status;
        ASSERT_EQ(stat((place.state_home + "/ciphrona").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << row.name;
    }
}

struct RestoreRow {
    const char* name;
    std::vector<std::string> args;
    const char* resource_file;  // xciphron.res of the home, or nullptr
    const char* keys;
    const char* display;
};

TEST(KeptState, AKeptStateIsWhereTheProgramStarts) {
    const char* kept_text =
        "ciphrona state 1\nbase DEC\nangle RAD\nnotation FIX\naccuracy 4\n"
        "r0 0x1.921fb54442d18p+1\nr3 2.5\nend\n";
    const RestoreRow rows[] = {
        {"registers_and_accuracy", {}, nullptr, "r3", "2.5000"},
        {"full_precision", {}, nullptr, "r0", "3.1416"},
        {"option_accuracy_wins", {"-a", "1"}, nullptr, "r3", "2.5"},
        {"kept_register_wins_over_resource", {}, "r3 9\nr4 8\n", "r3", "2.5000"},
        {"resource_register_not_kept", {}, "r3 9\nr4 8\n", "r4", "8.0000"},
    };
    for (const RestoreRow& row : rows) {
        Place place = make_place();
        ASSERT_TRUE(make_state_directory((place.state_home + "/ciphrona").c_str()));
        write_scratch_file(place.path, kept_text);
        if (row.resource_file) write_scratch_file(place.home + "/xciphron.res", row.resource_file);
        std::vector<std::string> args = ARGS;
        args.insert(args.end(), row.args.begin(), row.args.end());
        ExternalApp app = external_start(CIPHRONA_BINARY, args, place.env);
        EXPECT_TRUE(type_and_expect(app.display, app.panel, row.keys, row.display)) << row.name;
        EXPECT_TRUE(wait_until([&] { return status_item_shows(app.display, app.panel, 59, "RAD"); })) << row.name;
        external_type(app, "q");
        RunResult result = external_finish(app, FINISH_SECONDS);
        external_stop(app);
        EXPECT_EQ(result.err, "") << row.name;
    }
    // The base and the notation come back too.
    Place place = make_place();
    ASSERT_TRUE(make_state_directory((place.state_home + "/ciphrona").c_str()));
    write_scratch_file(place.path, "ciphrona state 1\nbase HEX\nnotation SCI\nend\n");
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    EXPECT_TRUE(wait_until([&] { return status_item_shows(app.display, app.panel, 10, "HEX"); }));
    EXPECT_TRUE(wait_until([&] { return status_item_shows(app.display, app.panel, 108, "SCI"); }));
    external_stop(app);
}

struct BadFileRow {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* problem;
    bool regular;  // the file set aside keeps its bytes
    std::string content;
};

TEST(KeptState, AFileThatCannotBeUsedIsSetAsideWithOneMessage) {
    const std::string good = "ciphrona state 1\nr3 5\nend\n";
    const std::string huge = "ciphrona state 1\nr3 5\n" + std::string(STATE_FILE_READ_LIMIT, '#') + "\nend\n";
    const BadFileRow rows[] = {
        {"corrupt", nullptr, "line 3 is not understood", true, "ciphrona state 1\nr3 5\n\x01\x02\x03\nend\n"},
        {"truncated", nullptr, "is cut short (no end line)", true, "ciphrona state 1\nr3 5\nr4 0x1.8p"},
        {"foreign", nullptr, "is not a state file", true, "<?xml version=\"1.0\"?>\n<state/>\n"},
        {"future_version", nullptr, "is of a later version (7) than this program reads (1)", true,
         "ciphrona state 7\nr3 5\nend\n"},
        {"huge", nullptr, "is longer than 64 KiB", true, huge},
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "is not a regular file",
         false, ""},
        {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "is not a regular file", false, ""},
        {"symbolic_link",
         [&](const std::string& path) {
             write_scratch_file(path + ".target", good);
             ASSERT_EQ(symlink((path + ".target").c_str(), path.c_str()), 0);
         },
         "is not a regular file", false, ""},
    };
    for (const BadFileRow& row : rows) {
        Place place = make_place();
        ASSERT_TRUE(make_state_directory((place.state_home + "/ciphrona").c_str()));
        if (row.make)
            row.make(place.path);
        else
            write_scratch_file(place.path, row.content);
        ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
        // A fresh start: nothing of the file is used.
        EXPECT_TRUE(type_and_expect(app.display, app.panel, "r3", "0.00")) << row.name;
        external_type(app, "q");
        RunResult result = external_finish(app, FINISH_SECONDS);
        external_stop(app);
        EXPECT_EQ(result.status, 0) << row.name;
        EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": state file " + place.path + " " + row.problem +
                                  "; set aside as " + place.path + ".bad, starting afresh\n")
            << row.name;
        struct stat status;
        EXPECT_NE(lstat(place.path.c_str(), &status), 0) << row.name << ": nothing changed, nothing written";
        ASSERT_EQ(lstat((place.path + ".bad").c_str(), &status), 0) << row.name;
        if (row.regular) {
            StateRead read{};
            static char buffer[STATE_FILE_READ_LIMIT + 1];
            long length = 0;
            read = read_state_file((place.path + ".bad").c_str(), buffer, sizeof buffer, &length);
            if (row.content.size() < sizeof buffer) {
                EXPECT_EQ(read, STATE_READ_OK) << row.name;
                EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), row.content) << row.name;
            } else {
                EXPECT_EQ(static_cast<std::size_t>(status.st_size), row.content.size()) << row.name;
            }
        }
    }
}

// With a state that cannot be kept, the calculator works on: registers and modes change, it quits,
// and one line says why the state was not kept.
void expect_works_without_keeping(ExternalApp& app, const Place& place, const char* why) {
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "5s1", "5.00"));
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "6s2A3", "6.000"));
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "r1", "5.000"));
    external_type(app, "q");
    RunResult result = external_finish(app, FINISH_SECONDS);
    external_stop(app);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, std::string(CIPHRONA_BINARY) + ": cannot keep the state in " + place.path + ": " + why +
                              "; the calculator goes on without it\n");
}

TEST(KeptState, AStateDirectoryThatCannotBeMadeGivesOneMessage) {
    // Even root cannot make a directory below a regular file.
    Place place = make_place();
    write_scratch_file(place.state_home, "a file where the directory would go\n");
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    expect_works_without_keeping(app, place, "Not a directory");
}

// A state directory on a read-only file system (a read-only home): permissions mean nothing to root,
// so the directory is mounted read-only in a mount namespace of the program's own.
TEST(KeptState, AReadOnlyStateDirectoryGivesOneMessage) {
    if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare to mount a read-only directory";
    Place place = make_place();
    const std::string dir = place.state_home + "/ciphrona";
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    const std::string mount_read_only = "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"";
    ExternalApp app = external_start("/usr/bin/unshare",
                                     {"-m", "sh", "-c", mount_read_only, "sh", dir, CIPHRONA_BINARY, "-h", HELP_FILE},
                                     place.env);
    expect_works_without_keeping(app, place, "Read-only file system");
    EXPECT_TRUE(directory_entries(dir).empty());
}

TEST(KeptState, AKillAtAnyMomentLeavesAUsableFile) {
    Place place = make_place();
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    std::vector<std::string> env = place.env;
    env.push_back("DISPLAY=" + server.display);
    std::mt19937 random(24);
    int written = 0;
    for (int round = 0; round < 100; round++) {
        ChildProcess child = spawn_program(CIPHRONA_BINARY, ARGS, env);
        Window panel = wait_for_window_named(dpy, "ciphrona");
        ASSERT_NE(panel, None) << "round " << round;
        ASSERT_TRUE(wait_until([&] { return focus_window(dpy, panel); })) << "round " << round;
        // A burst of stores, each a write, and a kill somewhere in it.
        std::string keys;
        for (int k = 0; k < 12; k++) keys += std::string(1, static_cast<char>('1' + (round + k) % 9)) + "s" +
                                             std::string(1, static_cast<char>('0' + k % 10));
        for (char c : keys) fake_character(dpy, static_cast<unsigned char>(c));
        XSync(dpy, False);
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(child.pid, SIGKILL);
        RunResult result = wait_program(child);
        EXPECT_EQ(result.status, 128 + SIGKILL);
        Kept kept = read_kept(place.path);
        if (kept.read == STATE_READ_ABSENT) continue;  // killed before its first write
        EXPECT_TRUE(kept.parsed) << "round " << round << ": read " << kept.read << ", " << kept.problem;
        written++;
        // The window goes with the connection; the next round looks for the next program's.
        ASSERT_TRUE(wait_until([&] { return find_window_named(dpy, "ciphrona") == None; }));
    }
    EXPECT_GT(written, 0);
    XCloseDisplay(dpy);
    stop_xserver(server);
}

// A process number that no process has now: one of a child that has ended.
pid_t ended_process() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

void make_old(const std::string& path) {
    timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(KeptState, TemporariesLeftByKilledProcessesAreRemoved) {
    Place place = make_place();
    std::string dir = place.state_home + "/ciphrona";
    ASSERT_TRUE(make_state_directory(dir.c_str()));
    write_scratch_file(place.path, "ciphrona state 1\nr3 5\nend\n");
    const std::string dead_old = place.path + "." + std::to_string(ended_process()) + ".new";
    const std::string dead_new = place.path + "." + std::to_string(ended_process()) + ".new";
    const std::string alive_old = place.path + "." + std::to_string(getpid()) + ".new";
    const std::string other_name = dir + "/tape." + std::to_string(ended_process()) + ".new";
    for (const std::string& file : {dead_old, dead_new, alive_old, other_name}) write_scratch_file(file, "torn");
    for (const std::string& file : {dead_old, alive_old, other_name}) make_old(file);
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "r3", "5.00"));
    external_stop(app);
    EXPECT_NE(access(dead_old.c_str(), F_OK), 0) << "an old temporary of an ended process";
    EXPECT_EQ(access(dead_new.c_str(), F_OK), 0) << "a temporary that may still be written";
    EXPECT_EQ(access(alive_old.c_str(), F_OK), 0) << "a temporary of a running process";
    EXPECT_EQ(access(other_name.c_str(), F_OK), 0) << "a temporary of another file";
}

TEST(KeptState, TwoInstancesTheLastChangeWins) {
    Place place = make_place();
    ExternalApp first = external_start(CIPHRONA_BINARY, ARGS, place.env);
    ExternalApp second = external_start(CIPHRONA_BINARY, ARGS, place.env);
    KeptState first_state{}, second_state{};
    first_state.base = second_state.base = BASE_DEC;
    first_state.accuracy = second_state.accuracy = 2;
    first_state.registers[1] = 1;
    second_state.registers[2] = 2;
    external_type(first, "1s1");
    ASSERT_TRUE(wait_for_kept(place.path, first_state));
    // The second instance writes its whole state: the first one's register is not in it.
    external_type(second, "2s2");
    ASSERT_TRUE(wait_for_kept(place.path, second_state));
    // Quitting with nothing changed puts nothing back.
    external_type(first, "q");
    EXPECT_EQ(external_finish(first).status, 0);
    external_stop(first);
    expect_kept(read_kept(place.path), second_state, "after the first quit");
    external_type(second, "q");
    EXPECT_EQ(external_finish(second).status, 0);
    external_stop(second);
    expect_kept(read_kept(place.path), second_state, "after the second quit");
    ExternalApp third = external_start(CIPHRONA_BINARY, ARGS, place.env);
    EXPECT_TRUE(type_and_expect(third.display, third.panel, "r2", "2.00"));
    EXPECT_TRUE(type_and_expect(third.display, third.panel, "r1", "0.00"));
    external_stop(third);
}

TEST(KeptState, OffNothingIsReadOrWritten) {
    const struct {
        const char* name;
        const char* resource;
    } rows[] = {
        {"no_resource", nullptr},
        {"false", "ciphrona.keepState: false\n"},
        {"off", "ciphrona.keepState: off\n"},
        {"other_program", "xcalc.keepState: true\n"},
    };
    for (const auto& row : rows) {
        Place place = make_place(row.resource);
        // A kept state that must not be read.
        ASSERT_TRUE(make_state_directory((place.state_home + "/ciphrona").c_str()));
        write_scratch_file(place.path, "ciphrona state 1\nr3 5\nend\n");
        ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
        EXPECT_TRUE(type_and_expect(app.display, app.panel, "r3", "0.00")) << row.name;
        EXPECT_TRUE(type_and_expect(app.display, app.panel, "5s1A3", "5.000")) << row.name;
        external_type(app, "Hq");
        RunResult result = external_finish(app, FINISH_SECONDS);
        external_stop(app);
        EXPECT_EQ(result.status, 0) << row.name;
        EXPECT_EQ(result.err, "") << row.name;
        EXPECT_EQ(directory_entries(place.state_home + "/ciphrona"), std::vector<std::string>{"state"}) << row.name;
        Kept kept = read_kept(place.path);
        ASSERT_TRUE(kept.parsed) << row.name;
        EXPECT_EQ(kept.state.registers[3], 5) << row.name;
        EXPECT_EQ(kept.state.registers[1], 0) << row.name;
        EXPECT_EQ(directory_entries(place.home), std::vector<std::string>{"state"}) << row.name;
    }
    // With it on, a run that changes nothing writes nothing and makes no directory either.
    Place place = make_place();
    ExternalApp app = external_start(CIPHRONA_BINARY, ARGS, place.env);
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "r3", "0.00"));
    external_type(app, "q");
    RunResult result = external_finish(app, FINISH_SECONDS);
    external_stop(app);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(directory_entries(place.home).empty());
}

}  // namespace
