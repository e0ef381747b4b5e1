// The command line: usage and argument messages through the real binary, option values in-process.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/window_props.h"
#include "support/xserver.h"

#include "config/options.h"
#include "engine/calc_state.h"

#include <X11/Xlib.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// Checks command-line handling from both sides. Most tests start the real binary with a table of
// argument lists and compare its exit status and its whole message text, split by how far the
// program gets: ended by an option, stopped at the display, or running on a real X server. The
// last test calls parse_options in this process and reads the global options and calc afterwards,
// since a separate process shows only its output. The messages name the program as it was started,
// so expected texts begin with PROGRAM for the binary and with "ciphrona" in-process.
const std::string PROGRAM = CIPHRONA_BINARY;

// Compared whole and character for character, final newline included, so a change to the program's
// usage line has to be repeated here.
std::string usage(const std::string& name) {
    return "Usage: " + name + ": [-d display] [-g geometry] [-h helpfile] [-i] [-s scale] [-v] [-Wi] [-Wp x y] [-WP x y]\n";
}

// Names the failing row in a test message. A word over 40 characters is shown as its first 40 and
// "...", so the 256-character rows stay readable.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + (w.size() > 40 ? w.substr(0, 40) + "..." : w);
    return text;
}

// Command lines that end the program before any window opens.
struct ExitRow {
    // The words after the program name, which run_program takes separately.
    std::vector<std::string> args;
    // 0 where an option ends the program with the usage text, 1 where an option's argument is
    // missing or too long.
    int status;
    std::string err;  // everything on standard error
};

// Messages such as the version or a range error do not end the program, so those rows add "-q", an
// unknown option, to make it stop with the usage text. With "-v", "-q" the version line therefore
// comes first and the usage second.
TEST(CommandLine, EndsWithUsageOrArgumentMessage) {
    const std::string p = PROGRAM;
    // One character over the 255 that a field holds; the tests below pass names of exactly 255,
    // which are accepted.
    const std::string longword(256, 'x');
    // A word led by '-' does not count as a value, so "-a", "-3" fails just like "-a" alone. The
    // skipping options show their count by where parsing resumes: "-Wb" passes over three words,
    // so in "-Wb", "-a", "-a", "-a", "-a" only the fourth "-a" is read as an option, and it has
    // nothing after it.
    const std::vector<ExitRow> rows = {
        {{"-q"}, 0, usage(p)},
        {{"-"}, 0, usage(p)},
        {{"--"}, 0, usage(p)},
        {{"-x", "-a", "5"}, 0, usage(p)},
        {{"stray", "words", "-z"}, 0, usage(p)},
        {{"-v", "-q"}, 0, p + " version 2.4.12\n" + usage(p)},
        {{"-Wz", "-q"}, 0, p + ": -Wz unknown argument\n" + usage(p)},
        {{"-a", "12", "-q"}, 0, p + ": accuracy should be in the range 0-9\n" + usage(p)},
        {{"-Wb", "-1", "-2", "-3", "-q"}, 0, usage(p)},
        {{"-a"}, 1, p + ": -a needs accuracy value as next argument.\n"},
        {{"-a", "-3"}, 1, p + ": -a needs accuracy value as next argument.\n"},
        {{"-s"}, 1, p + ": -s needs scale value as next argument.\n"},
        {{"-s", "-2"}, 1, p + ": -s needs scale value as next argument.\n"},
        {{"-scale", "-q"}, 1, p + ": -s needs scale value as next argument.\n"},
        {{"-s", "5", "-q"}, 0, p + ": scale should be in the range 1-4\n" + usage(p)},
        {{"-s", "2", "-s"}, 1, p + ": -s needs scale value as next argument.\n"},
        {{"-d"}, 1, p + ": -d needs display information as next argument.\n"},
        {{"-display", "-x"}, 1, p + ": -d needs display information as next argument.\n"},
        {{"-g"}, 1, p + ": -g needs geometry information as next argument.\n"},
        {{"-h"}, 1, p + ": -h needs helpfile name as next argument.\n"},
        {{"-help"}, 1, p + ": -h needs helpfile name as next argument.\n"},
        {{"-WP"}, 1, p + ": -WP needs x coordinate as next argument.\n"},
        {{"-WP", "10"}, 1, p + ": -WP needs y coordinate as next argument.\n"},
        {{"-WP", "10", "-5"}, 1, p + ": -WP needs y coordinate as next argument.\n"},
        {{"-Wp"}, 1, p + ": -Wp needs x coordinate as next argument.\n"},
        {{"-Wp", "1"}, 1, p + ": -Wp needs y coordinate as next argument.\n"},
        // Skipped words are not examined, so a '-'-led one does not end the program; the word after is.
        {{"-Ww", "-a", "-a"}, 1, p + ": -a needs accuracy value as next argument.\n"},
        {{"-Ws", "-a", "-a", "-a"}, 1, p + ": -a needs accuracy value as next argument.\n"},
        {{"-Wb", "-a", "-a", "-a", "-a"}, 1, p + ": -a needs accuracy value as next argument.\n"},
        // Words longer than their 255-character field are refused, never cut.
        {{"-h", longword}, 1, p + ": -h needs helpfile name of at most 255 characters.\n"},
        {{"-d", longword}, 1, p + ": -d needs display information of at most 255 characters.\n"},
        {{"-g", longword}, 1, p + ": -g needs geometry information of at most 255 characters.\n"},
        {{"-a", longword}, 1, p + ": -a needs accuracy value of at most 255 characters.\n"},
        {{"-s", longword}, 1, p + ": -s needs scale value of at most 255 characters.\n"},
        {{"-WP", "1", longword}, 1, p + ": -WP needs y coordinate of at most 255 characters.\n"},
    };
    for (const ExitRow& row : rows) {
        RunResult r = run_program(PROGRAM, row.args, {"DISPLAY"});
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(r.status, row.status) << "args: " << joined(row.args);
        EXPECT_EQ(r.err, row.err) << "args: " << joined(row.args);
    }
}

// The long options of other programs' habit: the text on standard output, status 0, before any
// display is looked for. Each command line runs twice, once for each stream, through the shell.
struct LongOptionRow {
    std::vector<std::string> args;
    std::string out;  // everything on standard output
    std::string err;  // everything on standard error
};

// The first long option ends the program, so "--version", "-a" never reports the missing value.
// What came before it still counts: "-a", "12", "--version" puts the range message on standard
// error and the version on standard output, while "-v" prints its version on standard error.
TEST(CommandLine, LongVersionAndHelpPrintOnStandardOutput) {
    const std::string p = PROGRAM;
    const std::string version = p + " version 2.4.12\n";
    const std::vector<LongOptionRow> rows = {
        {{"--version"}, version, ""},
        {{"--help"}, usage(p), ""},
        {{"--version", "-a"}, version, ""},
        {{"--help", "--version"}, usage(p), ""},
        {{"-a", "12", "--version"}, version, p + ": accuracy should be in the range 0-9\n"},
        {{"-v", "--help"}, usage(p), version},
        // Only the whole words: other "--" words are still unknown options, and -version is -v.
        {{"--versions"}, "", usage(p)},
        {{"--h"}, "", usage(p)},
        {{"-version", "-q"}, "", version + usage(p)},
    };
    for (const LongOptionRow& row : rows) {
        // With "sh -c", the word after the script becomes $0 and the rest become "$@", so the
        // row's words reach the binary unsplit. Through exec the program takes the shell's place,
        // and the status is its own.
        std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\"", PROGRAM};
        words.insert(words.end(), row.args.begin(), row.args.end());
        RunResult err = run_program("/bin/sh", words, {"DISPLAY"});
        // Redirections apply from left to right: standard output first goes to the captured
        // standard error, then the program's own standard error is dropped. In the opposite order
        // both streams would end in /dev/null. Element 1 is the script, so the other words stay as
        // they were.
        words[1] = "exec \"$0\" \"$@\" >&2 2>/dev/null";
        RunResult out = run_program("/bin/sh", words, {"DISPLAY"});
        EXPECT_EQ(err.status, 0) << "args: " << joined(row.args);
        EXPECT_EQ(err.err, row.err) << "args: " << joined(row.args);
        // After the redirection, the captured error text of this run is what the program wrote on
        // standard output.
        EXPECT_EQ(out.err, row.out) << "args: " << joined(row.args);
    }
}

// Command lines that let the program go on: every message comes before the display is opened, and
// with no display to open the program then stops there (status 1).
struct StartRow {
    std::vector<std::string> args;
    // The test puts the program name before the first line; each later line marks the place for it
    // with '@'.
    std::string err;      // what comes before the display's message, each line after the program name
    std::string display;  // the display named in that message
};

// The display message closes each expected text, which proves that parsing finished without ending
// the program. "-Wb", "-1" is such a case: the words to skip run out, and that is no error.
TEST(CommandLine, GoesOnToTheDisplay) {
    const std::string p = PROGRAM;
    // An existing help file, so that no "not found" message mixes with the ones under test.
    const std::string help = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
    // The slash and 254 letters make 255 characters, the longest name accepted, so the row gets as
    // far as looking for the file.
    const std::string name255 = "/" + std::string(254, 'h');
    const std::vector<StartRow> rows = {
        {{}, "", ""},
        {{"-a", "12"}, ": accuracy should be in the range 0-9\n", ""},
        {{"-a", "x"}, "", ""},
        {{"-a", "5"}, "", ""},
        {{"-s", "2"}, "", ""},
        {{"-s", "0"}, ": scale should be in the range 1-4\n", ""},
        {{"-s", "x", "-a", "10"}, ": scale should be in the range 1-4\n@: accuracy should be in the range 0-9\n", ""},
        {{"-v"}, " version 2.4.12\n", ""},
        {{"-Wz"}, ": -Wz unknown argument\n", ""},
        {{"-W"}, ": -W unknown argument\n", ""},
        {{"-Wz", "-a", "10", "-v"}, ": -Wz unknown argument\n@: accuracy should be in the range 0-9\n@ version 2.4.12\n", ""},
        {{"-Wb", "-1", "-2", "-3", "-a", "5"}, "", ""},
        {{"-Ww", "-q"}, "", ""},
        {{"-Ws", "-q", "-z"}, "", ""},
        {{"-Wb", "-q", "-z", "-x"}, "", ""},
        {{"-Wb", "-1"}, "", ""},
        {{"-d", "a", "-d", "b"}, "", "b"},
        {{"-display", "c"}, "", "c"},
        {{"stray", "words", "-a", "3", "more"}, "", ""},
        {{"-i", "-Wi", "-WH", "-Wg", "-Wn", "-WP", "10", "20", "-Wp", "1", "2", "-g", "100x100+5+5"}, "", ""},
        {{"-h", name255}, ": Help file: " + name255 + " not found\r\n", ""},
        {{"-h", "/nonexistent.hel", "-h", help}, "", ""},
    };
    for (const StartRow& row : rows) {
        // The help file goes first because a later "-h" replaces an earlier one, which lets a row
        // name its own.
        std::vector<std::string> args = {"-h", help};
        args.insert(args.end(), row.args.begin(), row.args.end());
        RunResult r = run_program(PROGRAM, args, {"DISPLAY"});
        std::string expected;
        if (!row.err.empty()) {
            expected = p;
            // Turns ": -W unknown argument\n@ version" into two lines that each begin with the
            // program name. A row's text can therefore not hold a literal '@'.
            for (char c : row.err) expected += c == '@' ? p : std::string(1, c);
        }
        // Without "-d" the name is empty and the message ends in a blank before the newline.
        expected += p + ": Couldn't open display " + row.display + "\n";
        EXPECT_EQ(r.status, 1) << "args: " << joined(row.args);
        EXPECT_EQ(r.err, expected) << "args: " << joined(row.args);
    }
}

// The same messages on a real display, where the calculator then comes up and runs until it is stopped.
TEST(CommandLine, StartsAfterItsMessages) {
    XServer server = start_xserver();
    const std::string help = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
    ChildProcess child =
        spawn_on(server, PROGRAM, {"-a", "12", "-v", "-Wz", "-h", help, "-Wb", "-1", "-2", "-3"});
    // The test's own connection to the server, used to watch for the window from outside the
    // program.
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    // A window can exist before it is shown, so finding it by name is not enough: IsViewable means
    // that it and all its ancestors are mapped. The check for None comes first because the
    // attributes can only be asked of a real window.
    bool viewable = wait_until([&] {
        Window w = find_window_named(dpy, "ciphrona");
        XWindowAttributes attributes;
        return w != None && XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
    });
    EXPECT_TRUE(viewable) << "the panel did not come up";
    // The calculator does not end by itself, so it has to be stopped before its result is
    // collected.
    kill(child.pid, SIGTERM);
    RunResult r = wait_program(child);
    // Closed while the server still runs, since Xlib ends the whole process when it finds its
    // connection broken.
    XCloseDisplay(dpy);
    stop_xserver(server);
    // A program that had left early with status 0 or 1 would fail here; 128 plus the signal number
    // stands for an end by that signal.
    EXPECT_EQ(r.status, 128 + SIGTERM) << "the program ended before it was stopped";
    const std::string p = PROGRAM;
    // The messages follow the order of the options, and the three words after "-Wb" add none.
    EXPECT_EQ(r.err, p + ": accuracy should be in the range 0-9\n" + p + " version 2.4.12\n" + p +
                         ": -Wz unknown argument\n");
}

// Command lines that let the program go on: what parse_options leaves behind.
struct ValueRow {
    std::vector<std::string> args;
    // 2 without "-a", and also when the only value given is out of range.
    int accuracy;
    std::string display, geometry, help;  // help "" stands for the default help file
    bool iconic;
    // Set by "-WP" but not by "-Wp", although both take two coordinates.
    bool icon_given;
    int icon_x, icon_y;
    std::string err;
    // Comes last with a default so that rows without "-s" can leave it out.
    int scale = 0;  // 0: not given
};

// Numbers are read from the front of a word and a word without any gives 0: "7up" is accuracy 7
// and "x" is accuracy 0. The same "x" for "-s" is below the range 1-4, so it brings the message
// and scale 1.
TEST(CommandLine, SetsOptionsAndAccuracy) {
    const std::string name255(255, 'h');
    const std::vector<ValueRow> rows = {
        {{}, 2, "", "", "", false, false, 0, 0, ""},
        {{"-a", "5"}, 5, "", "", "", false, false, 0, 0, ""},
        {{"-a", "0"}, 0, "", "", "", false, false, 0, 0, ""},
        {{"-a", "9"}, 9, "", "", "", false, false, 0, 0, ""},
        {{"-a", "x"}, 0, "", "", "", false, false, 0, 0, ""},
        {{"-a", "7up"}, 7, "", "", "", false, false, 0, 0, ""},
        {{"-a", "12"}, 2, "", "", "", false, false, 0, 0, "ciphrona: accuracy should be in the range 0-9\n"},
        {{"-a", "10"}, 2, "", "", "", false, false, 0, 0, "ciphrona: accuracy should be in the range 0-9\n"},
        {{"-a", "99999999999999999999"}, 2, "", "", "", false, false, 0, 0,
         "ciphrona: accuracy should be in the range 0-9\n"},
        {{"-a", "12", "-a", "3"}, 3, "", "", "", false, false, 0, 0,
         "ciphrona: accuracy should be in the range 0-9\n"},
        {{"-accuracy", "4"}, 4, "", "", "", false, false, 0, 0, ""},
        {{"-v"}, 2, "", "", "", false, false, 0, 0, "ciphrona version 2.4.12\n"},
        {{"-Wb", "-1", "-2", "-3", "-a", "5"}, 5, "", "", "", false, false, 0, 0, ""},
        {{"-Wf", "1", "2", "3", "-a", "6"}, 6, "", "", "", false, false, 0, 0, ""},
        {{"-Ws", "-a", "-a", "-a", "4"}, 4, "", "", "", false, false, 0, 0, ""},
        {{"-WI", "-a", "-a", "1"}, 1, "", "", "", false, false, 0, 0, ""},
        {{"-Wb", "-1"}, 2, "", "", "", false, false, 0, 0, ""},
        {{"-Wz"}, 2, "", "", "", false, false, 0, 0, "ciphrona: -Wz unknown argument\n"},
        {{"-W"}, 2, "", "", "", false, false, 0, 0, "ciphrona: -W unknown argument\n"},
        {{"-i", "-WH", "-Wg", "-Wn"}, 2, "", "", "", false, false, 0, 0, ""},
        {{"-Wi"}, 2, "", "", "", true, false, 0, 0, ""},
        {{"-WP", "10", "20"}, 2, "", "", "", false, true, 10, 20, ""},
        {{"-WP", "+7", "x"}, 2, "", "", "", false, true, 7, 0, ""},
        {{"-Wp", "10", "20"}, 2, "", "", "", false, false, 0, 0, ""},
        {{"-d", "a", "-d", "b"}, 2, "b", "", "", false, false, 0, 0, ""},
        {{"-display", "host:0"}, 2, "host:0", "", "", false, false, 0, 0, ""},
        {{"-g", "100x100+1+1"}, 2, "", "100x100+1+1", "", false, false, 0, 0, ""},
        {{"-help", "/tmp/own.hel"}, 2, "", "", "/tmp/own.hel", false, false, 0, 0, ""},
        {{"-h", name255}, 2, "", "", name255, false, false, 0, 0, ""},
        {{"stray", "-a", "3", "words"}, 3, "", "", "", false, false, 0, 0, ""},
        {{"-s", "1"}, 2, "", "", "", false, false, 0, 0, "", 1},
        {{"-s", "2"}, 2, "", "", "", false, false, 0, 0, "", 2},
        {{"-s", "4"}, 2, "", "", "", false, false, 0, 0, "", 4},
        {{"-scale", "3"}, 2, "", "", "", false, false, 0, 0, "", 3},
        {{"-s", "2x"}, 2, "", "", "", false, false, 0, 0, "", 2},
        {{"-s", "+3"}, 2, "", "", "", false, false, 0, 0, "", 3},
        {{"-s", "3", "-s", "2"}, 2, "", "", "", false, false, 0, 0, "", 2},
        // Out of range: the message, then scale 1 as asked for, not a choice left to the screen.
        {{"-s", "5"}, 2, "", "", "", false, false, 0, 0, "ciphrona: scale should be in the range 1-4\n", 1},
        {{"-s", "0"}, 2, "", "", "", false, false, 0, 0, "ciphrona: scale should be in the range 1-4\n", 1},
        {{"-s", "x"}, 2, "", "", "", false, false, 0, 0, "ciphrona: scale should be in the range 1-4\n", 1},
        {{"-s", "99999999999999999999"}, 2, "", "", "", false, false, 0, 0,
         "ciphrona: scale should be in the range 1-4\n", 1},
        {{"-s", "2", "-s", "7"}, 2, "", "", "", false, false, 0, 0, "ciphrona: scale should be in the range 1-4\n", 1},
        {{"-Ws", "-s", "-s", "-a", "4"}, 4, "", "", "", false, false, 0, 0, ""},
    };
    // The expected messages begin with this name.
    copy_text(options.program_name, "ciphrona");
    for (const ValueRow& row : rows) {
        std::vector<std::string> words = {"ciphrona"};
        words.insert(words.end(), row.args.begin(), row.args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not change until
        // parse_options has returned.
        for (std::string& w : words) argv.push_back(w.data());
        // Ends the array as main's argv ends; the count passed below leaves it out.
        argv.push_back(nullptr);
        // No row expects -1, so the row without arguments passes only if parse_options sets the
        // default of 2 itself.
        calc.accuracy = -1;
        testing::internal::CaptureStderr();
        parse_options(static_cast<int>(words.size()), argv.data());
        // Ends the capture before the checks, so that it holds the text of this one call.
        std::string err = testing::internal::GetCapturedStderr();
        const std::string at = "args: " + joined(row.args);
        EXPECT_EQ(calc.accuracy, row.accuracy) << at;
        // options is not cleared between rows, yet a row expects the defaults for whatever it does
        // not give: after "-WP", "10", "20" the next rows want no icon position and 0, 0. So
        // parse_options has to reset these fields on each call.
        EXPECT_STREQ(options.display_name, row.display.c_str()) << at;
        EXPECT_STREQ(options.geometry, row.geometry.c_str()) << at;
        EXPECT_STREQ(options.help_file_name, row.help.empty() ? DEFAULT_HELP_FILE : row.help.c_str()) << at;
        EXPECT_EQ(options.start_iconic, row.iconic) << at;
        EXPECT_EQ(options.icon_position_given, row.icon_given) << at;
        EXPECT_EQ(options.icon_x, row.icon_x) << at;
        EXPECT_EQ(options.icon_y, row.icon_y) << at;
        EXPECT_EQ(options.scale, row.scale) << at;
        EXPECT_EQ(err, row.err) << at;
    }
}

}  // namespace
