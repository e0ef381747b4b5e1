// Resource files as fixtures: lines, labels, escapes, the home and the current directory, bad input.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "config/options.h"
#include "config/resource_file.h"
#include "config/text_file.h"
#include "engine/calc_state.h"
#include "support/scratch_files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

std::string make_directory() { return make_scratch_directory("ciphrona-res-"); }

void write_file(const std::string& path, const std::string& content) { write_scratch_file(path, content); }

std::string printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        }
    }
    return shown.size() > 80 ? shown.substr(0, 80) + "..." : shown;
}

// The fields a resource file may set.
bool same_resources(const CalcState& a, const CalcState& b) {
    for (int n = 0; n < REGISTER_COUNT; n++) {
        if (std::memcmp(&a.constants[n], &b.constants[n], sizeof(double)) != 0) return false;
        if (std::memcmp(&a.registers[n], &b.registers[n], sizeof(double)) != 0) return false;
        if (std::strcmp(a.constant_descriptions[n], b.constant_descriptions[n]) != 0) return false;
        if (std::strcmp(a.function_keys[n], b.function_keys[n]) != 0) return false;
        if (std::strcmp(a.function_descriptions[n], b.function_descriptions[n]) != 0) return false;
    }
    return true;
}

const char* const BUILT_IN_LABELS[REGISTER_COUNT] = {
    "0: 0.621 [kilometres per hour <=> miles per hour.]",
    "1: 1.41421 [square root of 2.]",
    "2: 2.71828 [e.]",
    "3: 3.14159 [pi.]",
    "4: 2.54 [centimetres <=> inch.]",
    "5: 57.2958 [degrees in a radian.]",
    "6: 1.04858e+06 [2 ^ 20.]",
    "7: 0.0353 [grams <=> ounce.]",
    "8: 0.948 [kilojoules <=> British thermal units.]",
    "9: 0.061 [cubic cms <=> cubic inches.]",
};

// One file applied to the calculator as it is before start-up; one entry checked.
struct LineRow {
    std::string content;
    char kind;          // 'c', 'f' or 'r'
    int n;
    double value;       // c and r: the value afterwards
    std::string keys;   // f: the key sequence afterwards
    std::string label;  // c and f: the label afterwards
};

TEST(ResourceFile, AppliesItsLines) {
    const CalcState fresh = calc;
    const std::string dir = make_directory();
    const std::string file = dir + "/xciphron.res";
    const double e = fresh.constants[2];
    const std::string d250(250, 'd');
    const std::vector<LineRow> rows = {
        {"c0 1.609 miles <=> kilometres.\n", 'c', 0, 1.609, "", "0: 1.609 [miles <=> kilometres.]"},
        {"r9 100\n", 'r', 9, 100, "", ""},
        {"f3 2\\sx=\n", 'f', 3, 0, "2\x13x=", "3: 2\x13x= []"},
        {"c2 abc my text\n", 'c', 2, e, "", "2: 2.71828 [my text]"},
        {"c3 2.5\n", 'c', 3, 2.5, "", "3: 2.5 []"},
        {"c4  7 seven\n", 'c', 4, 7, "", "4: 7 [7 seven]"},
        {"f0 \\e3\n", 'f', 0, 0, "\x05" "3", "0: \x05" "3 []"},
        {"r1 1e3 ignored\n", 'r', 1, 1000, "", ""},
        {"f5 12+\nf5    \n", 'f', 5, 0, "12+", "5: 12+ []"},
        {"C6 3 big\n", 'c', 6, 3, "", "6: 3 [big]"},
        {"F7 ab two words\n", 'f', 7, 0, "ab", "7: ab [two words]"},
        {"R8 -2.5\n", 'r', 8, -2.5, "", ""},
        {"c1 2 first\nc1 3 second\n", 'c', 1, 3, "", "1: 3 [second]"},
        {"c5 3 [x]\n", 'c', 5, 3, "", "5: 3 [[x]]"},
        // The last line without a newline: with no blank after the value the label stays.
        {"c5 1.5", 'c', 5, 1.5, "", "degrees in a radian."},
        {"c5 1.5 half", 'c', 5, 1.5, "", "5: 1.5 [half]"},
        {"c5 1.5   ", 'c', 5, 1.5, "", "5: 1.5 []"},
        // Line ends of carriage return and newline read as plain newlines.
        {"c0 1.609 miles\r\n", 'c', 0, 1.609, "", "0: 1.609 [miles]"},
        {"f1 12+\r\n", 'f', 1, 0, "12+", "1: 12+ []"},
        {"r2 4\r\n", 'r', 2, 4, "", ""},
        // Numbers as formatted input reads them, out-of-range ones included.
        {"c9 1e999 huge\n", 'c', 9, HUGE_VAL, "", "9: inf [huge]"},
        {"r3 -1e999\n", 'r', 3, -HUGE_VAL, "", ""},
        {"r3 +.5e1x\n", 'r', 3, 5, "", ""},
        {"r3 x5\n", 'r', 3, 0, "", ""},
        // A line longer than 255 characters reads as several.
        {"c1 5 " + d250 + "ddd\nr1 7\n", 'c', 1, 5, "", "1: 5 [" + d250.substr(0, 248) + "]"},
        {"c1 5 " + d250 + "ddd\nr1 7\n", 'r', 1, 7, "", ""},
        {std::string(255, 'x') + "c2 9\n", 'c', 2, 9, "", "2: 9 []"},
        {"f2 " + std::string(248, 'a') + " dd\n", 'f', 2, 0, std::string(248, 'a'), "2: " + std::string(248, 'a') + " [d]"},
        {"f2 " + std::string(260, 'a') + "\n", 'f', 2, 0, std::string(252, 'a'), ""},
        // A NUL byte ends the line's text; binary bytes are kept as they are.
        {"c3 4\0 junk\nr3 6\n"s, 'c', 3, 4, "", "pi."},
        {"c3 4\0 junk\nr3 6\n"s, 'r', 3, 6, "", ""},
        {"f4 \x80\xff x\n", 'f', 4, 0, "\x80\xff", "4: \x80\xff [x]"},
    };
    for (const LineRow& row : rows) {
        calc = fresh;
        write_file(file, row.content);
        read_resource_file(file.c_str());
        const std::string at = "file: " + printable(row.content) + " entry " + row.kind + std::to_string(row.n);
        switch (row.kind) {
            case 'c':
                EXPECT_EQ(calc.constants[row.n], row.value) << at;
                EXPECT_EQ(std::string(calc.constant_descriptions[row.n]), row.label) << at;
                break;
            case 'f':
                EXPECT_EQ(std::string(calc.function_keys[row.n]), row.keys) << at;
                EXPECT_EQ(std::string(calc.function_descriptions[row.n]), row.label) << at;
                break;
            default: EXPECT_EQ(calc.registers[row.n], row.value) << at;
        }
        for (int n = 0; n < REGISTER_COUNT; n++) {
            EXPECT_LE(std::strlen(calc.constant_descriptions[n]), 255u) << at;
            EXPECT_LE(std::strlen(calc.function_descriptions[n]), 255u) << at;
        }
    }
}

// Numbers as "%lf" reads them, in the forms where strtod would read one and "%lf" reads none
// (a hexadecimal prefix without digits, a cut "infinity"), and forms both read alike.
TEST(ResourceFile, ReadsNumbersAsPercentLfDoes) {
    const CalcState fresh = calc;
    const std::string file = make_directory() + "/xciphron.res";
    const double keep = 7;  // register 2 holds this before its line
    struct Row {
        std::string text;  // the number's part of "c1 <text> d" and "r2 <text>"
        bool read;
        double value;      // when read
    };
    const std::vector<Row> rows = {
        {"0x", false, 0},
        {"0X", false, 0},
        {"0xzz", false, 0},
        {"-0x", false, 0},
        {"+0xg", false, 0},
        {"infin", false, 0},
        {"infinit", false, 0},
        {"-INFINIT", false, 0},
        {"i", false, 0},
        {"na", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {".e1", false, 0},
        {"e5", false, 0},
        {"inf", true, HUGE_VAL},
        {"-Infinity", true, -HUGE_VAL},
        {"infx", true, HUGE_VAL},
        {"nan", true, NAN},
        {"nan(12)", true, NAN},
        {"0x1p3", true, 8},
        {"0x1.8", true, 1.5},
        {"0x1p", true, 1},
        {"00x1", true, 0},
        {"1e", true, 1},
        {"1e+", true, 1},
        {"2.5e-1x", true, 0.25},
        {"1.e3", true, 1000},
        {"\t5", true, 5},
    };
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (const Row& row : rows) {
        calc = fresh;
        write_file(file, "c1 " + row.text + " d\nr2 7\nr2 " + row.text + "\n");
        read_resource_file(file.c_str());
        const double constant = row.read ? row.value : fresh.constants[1];
        EXPECT_TRUE(same(calc.constants[1], constant)) << "c1 " << row.text << ": " << calc.constants[1];
        char label[TEXT_SIZE];
        std::snprintf(label, sizeof label, "1: %g [d]", constant);
        EXPECT_STREQ(calc.constant_descriptions[1], label) << "c1 " << row.text;
        EXPECT_TRUE(same(calc.registers[2], row.read ? row.value : keep)) << "r2 " << row.text << ": " << calc.registers[2];
    }
}

// Reading stops at the read limit: a line begun within it is read to its end, what comes after it
// is ignored with one line on standard error, naming the file.
TEST(ResourceFile, ReadsNoFurtherThanTheLimit) {
    copy_text(options.program_name, "ciphrona");
    const CalcState fresh = calc;
    const std::string dir = make_directory();
    const std::string file = dir + "/xciphron.res";
    const std::string cut_message = "ciphrona: Resource file: " + file + " is longer than 1 MiB, the rest is ignored\n";
    // Comment lines of 64 characters up to `bytes`, then `tail`.
    auto filled = [](long bytes, const std::string& tail) {
        std::string content;
        const std::string comment = "# " + std::string(61, '-') + "\n";
        while (static_cast<long>(content.size() + comment.size()) <= bytes) content += comment;
        content += std::string(static_cast<std::size_t>(bytes) - content.size(), '#');
        if (bytes > 0) content.back() = '\n';
        return content + tail;
    };
    const long limit = TEXT_FILE_READ_LIMIT;
    struct Row {
        const char* what;
        std::string content;
        double constant;  // constant 1 afterwards
        bool cut;
    };
    const std::vector<Row> rows = {
        {"a file of exactly the limit", filled(limit - 9, "c1 2 end\n"), 2, false},
        {"a line past the limit", filled(limit, "c1 3 past\n"), fresh.constants[1], true},
        {"a line begun within the limit", filled(limit - 3, "c1 4 straddles\n"), 4, false},
        {"a line begun within it, then more", filled(limit - 3, "c1 4 straddles\nc1 5 past\n"), 4, true},
        {"lines of NUL bytes past the limit", std::string("c1 6\n") + std::string(limit + 1000, '\0') + "c1 7\n", 6, true},
    };
    for (const Row& row : rows) {
        calc = fresh;
        write_file(file, row.content);
        testing::internal::CaptureStderr();
        read_resource_file(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.cut ? cut_message : "") << row.what;
        EXPECT_EQ(calc.constants[1], row.constant) << row.what;
    }
}

// Files that never end: start-up reads a bounded part of them and goes on.
TEST(ResourceFile, FilesThatNeverEndAreReadInPart) {
    copy_text(options.program_name, "ciphrona");
    const CalcState fresh = calc;
    const std::string dir = make_directory();
    const std::string sparse = dir + "/sparse.res", pagemap = dir + "/pagemap.res";
    ASSERT_NE(write_sparse_file(sparse, "c1 5 before the hole\n", 15LL << 40), 0);
    ASSERT_EQ(symlink("/proc/self/pagemap", pagemap.c_str()), 0);
    for (const std::string& file : {sparse, pagemap}) {
        calc = fresh;
        testing::internal::CaptureStderr();
        read_resource_file(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ciphrona: Resource file: " + file + " is longer than 1 MiB, the rest is ignored\n");
    }
    calc = fresh;
    read_resource_file(sparse.c_str());
    EXPECT_EQ(calc.constants[1], 5);
    EXPECT_STREQ(calc.constant_descriptions[1], "1: 5 [before the hole]");
}

TEST(ResourceFile, IgnoresLinesOfAnyOtherShape) {
    const CalcState fresh = calc;
    const std::string dir = make_directory();
    const std::string file = dir + "/xciphron.res";
    const std::vector<std::string> rows = {
        "",
        "\n\n",
        "c10 5\n",
        "r10 5\n",
        "x1 5\n",
        " c1 5\n",
        "c1\t5\n",
        "c 1 5\n",
        "cc 5\n",
        "c1",
        "c1\n",
        "# c1 5\n",
        "\0c1 5\n"s,
        "c\0 5\n"s,
        "\xff\xfe\x01\x02 c1\n",
    };
    for (const std::string& content : rows) {
        calc = fresh;
        write_file(file, content);
        read_resource_file(file.c_str());
        EXPECT_TRUE(same_resources(calc, fresh)) << "file: " << printable(content);
    }
    // A name that opens nothing, and a directory in place of the file.
    calc = fresh;
    read_resource_file((dir + "/none.res").c_str());
    EXPECT_TRUE(same_resources(calc, fresh)) << "missing file";
    read_resource_file(dir.c_str());
    EXPECT_TRUE(same_resources(calc, fresh)) << "directory";
}

TEST(ResourceFile, ExpandsControlEscapes) {
    struct Row {
        std::string word, expected;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"abc", "abc"},
        {"\\a", "\x01"},
        {"\\z", "\x1a"},
        {"\\e\\f\\s\\h", "\x05\x06\x13\x08"},
        {"2\\sx=", "2\x13x="},
        {"ab\\", "ab"},
        {"\\\\a", "\x01"},
        {"1\\`2", "1"},
        {"\\A", "\xe1"},
        {"\\~", "\x1e"},
        {"\\@", "\xe0"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(300, '\\'), ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(expand_control_escapes(row.word.c_str())), row.expected) << "word: " << printable(row.word);
}

// Start-up's reading: HOME and the current directory in fresh processes (each TEST is one).
void enter(const std::string& home, const std::string& current) {
    setenv("HOME", home.c_str(), 1);
    ASSERT_EQ(chdir(current.c_str()), 0);
}

TEST(LoadResources, BuiltInLabelsWithoutAnyFile) {
    for (double& r : calc.registers) r = 0;
    const std::string home = make_directory(), current = make_directory();
    std::strcpy(calc.function_keys[4], "12+");
    enter(home, current);
    load_resources();
    for (int n = 0; n < REGISTER_COUNT; n++) {
        EXPECT_STREQ(calc.constant_descriptions[n], BUILT_IN_LABELS[n]) << "constant " << n;
        EXPECT_STREQ(calc.function_keys[n], "") << "function " << n;
        EXPECT_STREQ(calc.function_descriptions[n], "") << "function " << n;
        EXPECT_EQ(calc.registers[n], 0) << "register " << n;
    }
}

TEST(LoadResources, HomeThenCurrentDirectory) {
    const std::string home = make_directory(), current = make_directory();
    write_file(home + "/xciphron.res", "c0 10 home zero\nc1 11 home one\nr5 5\n");
    write_file(current + "/xciphron.res", "c1 21 here one\nf2 3x current two\n");
    enter(home, current);
    load_resources();
    EXPECT_EQ(calc.constants[0], 10);
    EXPECT_STREQ(calc.constant_descriptions[0], "0: 10 [home zero]");
    EXPECT_EQ(calc.constants[1], 21);
    EXPECT_STREQ(calc.constant_descriptions[1], "1: 21 [here one]");
    EXPECT_STREQ(calc.function_keys[2], "3x");
    EXPECT_STREQ(calc.function_descriptions[2], "2: 3x [current two]");
    EXPECT_EQ(calc.registers[5], 5);
    EXPECT_STREQ(calc.constant_descriptions[3], BUILT_IN_LABELS[3]);
}

// The file of the desktop's configuration comes between the home directory's and the current
// directory's: $XDG_CONFIG_HOME/ciphrona/xciphron.res, or ~/.config/ciphrona/xciphron.res when the
// variable is unset, empty or not an absolute name.
TEST(LoadResources, HomeThenConfigThenCurrentDirectory) {
    const std::string home = make_directory(), config = make_directory(), current = make_directory();
    const std::string dot_config = home + "/.config/ciphrona";
    std::filesystem::create_directories(dot_config);
    std::filesystem::create_directories(config + "/ciphrona");
    // Constant 0: home only; 1: home and the configuration; 2: all three; 3: the configuration only.
    write_file(home + "/xciphron.res", "c0 10 home\nc1 10 home\nc2 10 home\n");
    write_file(dot_config + "/xciphron.res", "c1 20 dot config\nc2 20 dot config\nc3 20 dot config\n");
    write_file(config + "/ciphrona/xciphron.res", "c1 30 xdg\nc2 30 xdg\nc3 30 xdg\n");
    write_file(current + "/xciphron.res", "c2 40 here\n");
    struct Row {
        const char* what;
        const char* xdg_config_home;  // nullptr: unset
        double from_config;           // constants 1 and 3 afterwards
    };
    const std::string config_value = config, with_slash = config + "/";
    const std::vector<Row> rows = {
        {"XDG_CONFIG_HOME set", config_value.c_str(), 30},
        {"XDG_CONFIG_HOME with a trailing slash", with_slash.c_str(), 30},
        {"XDG_CONFIG_HOME unset", nullptr, 20},
        {"XDG_CONFIG_HOME empty", "", 20},
        {"XDG_CONFIG_HOME relative", "cfg", 20},
        {"XDG_CONFIG_HOME naming nothing", "/nonexistent", 0},
    };
    const CalcState fresh = calc;
    for (const Row& row : rows) {
        calc = fresh;
        if (row.xdg_config_home != nullptr)
            setenv("XDG_CONFIG_HOME", row.xdg_config_home, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        enter(home, current);
        load_resources();
        EXPECT_EQ(calc.constants[0], 10) << row.what;
        EXPECT_EQ(calc.constants[1], row.from_config != 0 ? row.from_config : 10) << row.what;
        EXPECT_EQ(calc.constants[2], 40) << row.what;
        EXPECT_EQ(calc.constants[3], row.from_config != 0 ? row.from_config : fresh.constants[3]) << row.what;
    }
    // A name too long for a file name is passed over.
    calc = fresh;
    setenv("XDG_CONFIG_HOME", ("/" + std::string(250, 'x')).c_str(), 1);
    load_resources();
    EXPECT_EQ(calc.constants[1], 10);
}

TEST(LoadResources, HomeThatIsTheCurrentDirectory) {
    const std::string dir = make_directory();
    write_file(dir + "/xciphron.res", "c0 5 x\nf1 \\e1\n");
    enter(dir, dir);
    load_resources();
    EXPECT_EQ(calc.constants[0], 5);
    EXPECT_STREQ(calc.constant_descriptions[0], "0: 5 [x]");
    EXPECT_STREQ(calc.function_keys[1], "\x05" "1");
    EXPECT_STREQ(calc.function_descriptions[1], "1: \x05" "1 []");
}

// A directory whose absolute name has exactly `length` characters, under /tmp.
std::string directory_of_length(std::size_t length) { return scratch_directory_of_length("ciphrona-res-", length); }

TEST(LoadResources, NamesThatDoNotFitArePassedOver) {
    // "/xciphron.res" adds 13 characters: a directory of 242 makes a name of exactly 255.
    const std::string fits = directory_of_length(242), too_long = directory_of_length(243);
    const std::string deep = directory_of_length(300);
    ASSERT_EQ(fits.size(), 242u);
    ASSERT_EQ(too_long.size(), 243u);
    write_file(fits + "/xciphron.res", "c0 1 fits\n");
    write_file(too_long + "/xciphron.res", "c1 1 too long\n");
    write_file(deep + "/xciphron.res", "c2 1 deeper than a name can be\n");
    struct Row {
        std::string home, current;
        int constant;
        bool read;
    };
    const std::vector<Row> rows = {
        {fits, "/", 0, true},
        {too_long, "/", 1, false},
        {"/", fits, 0, true},
        {"/", too_long, 1, false},
        {"/" + std::string(400, 'h'), fits, 0, true},
        {"/", deep, 2, false},
    };
    const CalcState fresh = calc;
    for (const Row& row : rows) {
        calc = fresh;
        enter(row.home, row.current);
        load_resources();
        EXPECT_EQ(calc.constants[row.constant] == 1, row.read)
            << "home " << row.home.size() << " characters, current " << row.current.size();
    }
}

// With HOME unset, the account record of the current user names the home directory. The record's
// directory is replaced by a fixture in a mount namespace of this test process only.
TEST(LoadResources, HomeUnsetUsesTheAccountRecord) {
    const passwd* record = getpwuid(getuid());
    ASSERT_NE(record, nullptr);
    const std::string record_home = record->pw_dir;
    const std::string fixture = make_directory(), current = make_directory();
    write_file(fixture + "/xciphron.res", "c0 42 from the record's home\n");
    write_file(current + "/xciphron.res", "c1 43 from here\n");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(fixture.c_str(), record_home.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    unsetenv("HOME");
    ASSERT_EQ(chdir(current.c_str()), 0);
    load_resources();
    EXPECT_EQ(calc.constants[0], 42);
    EXPECT_STREQ(calc.constant_descriptions[0], "0: 42 [from the record's home]");
    EXPECT_EQ(calc.constants[1], 43);
}

// With HOME unset and no account record for the current user, no file at all is read.
TEST(LoadResources, HomeUnsetWithoutAccountRecordReadsNothing) {
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr && stranger < 64000) stranger++;
    ASSERT_EQ(getpwuid(stranger), nullptr);
    const std::string current = make_directory();
    write_file(current + "/xciphron.res", "c1 43 from here\n");
    ASSERT_EQ(chdir(current.c_str()), 0);
    unsetenv("HOME");
    // Handed over so that the fixture can still be removed at the end.
    if (chown(current.c_str(), stranger, stranger) != 0 ||
        chown((current + "/xciphron.res").c_str(), stranger, stranger) != 0)
        GTEST_SKIP() << "cannot hand the fixture to another user (needs root)";
    if (setuid(stranger) != 0) GTEST_SKIP() << "cannot become a user without an account record (needs root)";
    ASSERT_EQ(getpwuid(getuid()), nullptr);
    load_resources();
    EXPECT_EQ(calc.constants[1], std::sqrt(2.0));
    EXPECT_STREQ(calc.constant_descriptions[1], BUILT_IN_LABELS[1]);
    // The same file is read once the variable is back.
    setenv("HOME", "/nonexistent", 1);
    load_resources();
    EXPECT_EQ(calc.constants[1], 43);
}

}  // namespace

namespace {

// A file that the user may not read is passed over like a missing one.
TEST(ResourceFile, UnreadableFileIsPassedOver) {
    const CalcState fresh = calc;
    const std::string dir = make_directory();
    const std::string file = dir + "/xciphron.res";
    write_file(file, "c1 43 unreadable\nr2 5\n");
    chmod(file.c_str(), 0);
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr && stranger < 64000) stranger++;
    if (getuid() == 0) {
        // The directory is handed over so that the fixture can still be removed at the end.
        if (chown(dir.c_str(), stranger, stranger) != 0 || setuid(stranger) != 0)
            GTEST_SKIP() << "cannot leave root, who reads every file";
    }
    ASSERT_NE(access(file.c_str(), R_OK), 0) << "the fixture is readable";
    read_resource_file(file.c_str());
    EXPECT_TRUE(same_resources(calc, fresh));
}

}  // namespace
