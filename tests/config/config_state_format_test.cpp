// The state file of continuous memory: its text read back bit for bit, what a person may write in it,
// the files that are refused, and the careful reading and writing of the file itself.
#include <gtest/gtest.h>

#include "config/kept_state.h"
#include "config/state_files.h"
#include "support/scratch_files.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the text form of the kept state and the file calls beneath it, without starting the
// program. The format tests send a KeptState through format and parse and compare what returns, or
// feed hand-written text to the parser and check its verdict, its message and the mask of fields
// it found. The file tests work in scratch directories: each lays out files, links or directories
// first, then checks the result of a read, a replacement or a setting aside. Doubles are compared
// as bit patterns where the sign of zero matters, because == takes 0.0 and -0.0 as equal.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Even registers get the value and odd ones its negative, so one call covers both signs: 0.1 gives
// r0 = 0.1 and r1 = -0.1.
KeptState state_with(double value) {
    KeptState state{};
    for (int n = 0; n < REGISTER_COUNT; n++) state.registers[n] = n % 2 == 0 ? value : -value;
    state.base = BASE_HEX;
    state.angle = ANGLE_GRAD;
    state.notation = NOTATION_SCI;
    state.accuracy = 9;
    return state;
}

// A length of zero or less records a failure and yields an empty string. The parser refuses empty
// text, so a caller that asserts on the parse stops there too.
std::string format(const KeptState& state) {
    char text[STATE_TEXT_SIZE];
    long length = format_kept_state(state, text, sizeof text);
    EXPECT_GT(length, 0);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// What one parse gave: the verdict, the fields read, a mask of the fields the text named, and the
// message for a refused text.
struct ParseOutcome {
    bool ok;
    KeptState state;
    unsigned present;
    std::string problem;
};

ParseOutcome parse(const std::string& text) {
    // Zeroing first means that a register the text doesn't name reads as 0 and that the mask
    // starts empty.
    ParseOutcome out{};
    char problem[TEXT_SIZE] = "";
    // The length comes from the string's size, not from a search for a terminator, so a NUL inside
    // the text still reaches the parser.
    out.ok = parse_kept_state(text.c_str(), static_cast<long>(text.size()), &out.state, &out.present, problem);
    out.problem = problem;
    return out;
}

// Bit n stands for register n, so r1 alone is 1u << 1, and ten registers would give 0x3ff.
constexpr unsigned ALL_REGISTERS = (1u << REGISTER_COUNT) - 1;
constexpr unsigned EVERYTHING = ALL_REGISTERS | KEPT_BASE | KEPT_ANGLE | KEPT_NOTATION | KEPT_ACCURACY;

struct ValueRow {
    const char* name;
    double value;
};

// The rows take in both zeros, both ends of the normal and denormal ranges, and fractions such as
// 0.1 that have no exact binary form, where any rounding in the text would show.
TEST(StateFormat, EveryValueComesBackBitForBit) {
    const ValueRow rows[] = {
        {"zero", 0.0},
        {"negative_zero", -0.0},
        {"pi", 3.14159265358979323846},
        {"one_tenth", 0.1},
        {"one_third", 1.0 / 3.0},
        {"tiny", 1e-300},
        {"smallest_normal", DBL_MIN},
        {"denormal", 4.9406564584124654e-324},
        {"largest_denormal", DBL_MIN - 4.9406564584124654e-324},
        {"huge", 1e308},
        {"largest", DBL_MAX},
        {"epsilon_above_one", 1.0 + DBL_EPSILON},
        {"word", 4294967295.0},
        {"infinity", std::numeric_limits<double>::infinity()},
    };
    for (const ValueRow& row : rows) {
        // The modes are the same for each row; here only the register values vary.
        KeptState written = state_with(row.value);
        ParseOutcome read = parse(format(written));
        ASSERT_TRUE(read.ok) << row.name << ": " << read.problem;
        // The mask must be full, since a line missing from the text would otherwise go unnoticed
        // wherever the value happens to be 0.
        EXPECT_EQ(read.present, EVERYTHING) << row.name;
        for (int n = 0; n < REGISTER_COUNT; n++)
            EXPECT_EQ(bits(read.state.registers[n]), bits(written.registers[n])) << row.name << " r" << n;
        EXPECT_TRUE(same_kept_state(read.state, written)) << row.name;
    }
    // Registers never hold a NaN in practice; one in a file still reads as a NaN.
    ParseOutcome nan = parse(format(state_with(std::nan(""))));
    ASSERT_TRUE(nan.ok) << nan.problem;
    // Only being a NaN is checked, not its bits, so the sign and payload are left open.
    EXPECT_TRUE(std::isnan(nan.state.registers[0]));
}

// Walks each combination of base, angle, notation and accuracy from 0 to 9. The loops count
// through the constants as integers, so they rely on the values between the first and last named
// being valid modes.
TEST(StateFormat, EveryModeComesBack) {
    for (int base = BASE_BIN; base <= BASE_HEX; base++)
        for (int angle = ANGLE_DEG; angle <= ANGLE_RAD; angle++)
            for (int notation = NOTATION_FIX; notation <= NOTATION_SCI; notation++)
                for (int accuracy = 0; accuracy <= 9; accuracy++) {
                    KeptState written = state_with(2.5);
                    written.base = base;
                    written.angle = angle;
                    written.notation = notation;
                    written.accuracy = accuracy;
                    ParseOutcome read = parse(format(written));
                    // An assertion here leaves the whole test at the first combination that fails
                    // to parse, rather than repeating the message for the rest.
                    ASSERT_TRUE(read.ok) << read.problem;
                    EXPECT_TRUE(same_kept_state(read.state, written))
                        << base << " " << angle << " " << notation << " " << accuracy;
                }
}

// Pins the layout itself, which a round trip can't do: writer and reader could change together and
// still agree.
TEST(StateFormat, TheTextIsReadable) {
    KeptState state{};
    state.base = BASE_DEC;
    state.angle = ANGLE_DEG;
    state.notation = NOTATION_FIX;
    state.accuracy = 2;
    state.registers[3] = 3.5;
    std::string text = format(state);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("ciphrona state 1\n", 0), 0u) << text;
    // The leading newline ties the match to the start of a line, and the single string fixes the
    // order of the four mode lines with nothing between them.
    EXPECT_NE(text.find("\nbase DEC\nangle DEG\nnotation FIX\naccuracy 2\n"), std::string::npos) << text;
    // The hexadecimal form carries the exact value and the decimal after the # is for the reader:
    // 0x1.c is 1 + 12/16 = 1.75, and p+1 doubles it to 3.5.
    EXPECT_NE(text.find("\nr3 0x1.cp+1  # 3.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nend\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

// Files as a person may write or edit them.
struct EditRow {
    const char* name;
    const char* text;
    // The mask expected from the lines in the text. A key given twice still sets one bit.
    unsigned present;
    double r1;
    int base;
    int accuracy;
};

// Covers decimal and hexadecimal numbers, keys and words in either case, tabs, blank lines,
// comments and CR LF endings.
TEST(StateFormat, WhatAPersonWritesIsRead) {
    const EditRow rows[] = {
        {"decimal_values", "ciphrona state 1\nr1 2.5\nend\n", 1u << 1, 2.5, BASE_DEC, 2},
        {"only_some_lines", "ciphrona state 1\nbase hex\nend\n", KEPT_BASE, 0, BASE_HEX, 2},
        {"blanks_and_comments", "ciphrona state 1\n\n  # mine\n\tr1   -7e3   # seven thousand\naccuracy 5\n  end  \n\n",
         (1u << 1) | KEPT_ACCURACY, -7e3, BASE_DEC, 5},
        {"carriage_returns", "ciphrona state 1\r\nR1 0x1p-2\r\nBASE Oct\r\nend\r\n", (1u << 1) | KEPT_BASE, 0.25,
         BASE_OCT, 2},
        {"end_without_newline", "ciphrona state 1\nr1 1\nend", 1u << 1, 1, BASE_DEC, 2},
        {"later_line_wins", "ciphrona state 1\nr1 1\nr1 2\nend\n", 1u << 1, 2, BASE_DEC, 2},
        {"typed_denormal", "ciphrona state 1\nr1 5e-324\nend\n", 1u << 1, 4.9406564584124654e-324, BASE_DEC, 2},
    };
    for (const EditRow& row : rows) {
        ParseOutcome read{};
        // Base and accuracy are filled in before the parse, which is why the parse helper isn't
        // used. Rows without those lines expect DEC and 2 afterwards, so the parser must leave
        // unnamed fields as they were.
        read.state.base = BASE_DEC;
        read.state.accuracy = 2;
        char problem[TEXT_SIZE] = "";
        read.ok = parse_kept_state(row.text, static_cast<long>(std::strlen(row.text)), &read.state, &read.present,
                                   problem);
        ASSERT_TRUE(read.ok) << row.name << ": " << problem;
        EXPECT_EQ(read.present, row.present) << row.name;
        // Plain equality is enough here, as no row expects a NaN or a negative zero. The text
        // 5e-324 rounds to the smallest denormal, the value written out in full in its row.
        EXPECT_EQ(read.state.registers[1], row.r1) << row.name;
        EXPECT_EQ(read.state.base, row.base) << row.name;
        EXPECT_EQ(read.state.accuracy, row.accuracy) << row.name;
    }
}

struct RefusedRow {
    const char* name;
    // A std::string rather than a plain pointer, because one row holds a NUL byte and its length
    // has to be given explicitly.
    std::string text;
    const char* problem;
};

TEST(StateFormat, FilesThatCannotBeUsedAreRefused) {
    const RefusedRow rows[] = {
        {"empty", "", "is not a state file"},
        {"foreign", "[Settings]\nbase=DEC\n", "is not a state file"},
        {"version_missing", "ciphrona state \nend\n", "is not a state file"},
        {"version_word", "ciphrona state one\nend\n", "is not a state file"},
        {"version_zero", "ciphrona state 0\nend\n", "is not a state file"},
        {"future_version", "ciphrona state 2\nend\n", "is of a later version (2) than this program reads (1)"},
        {"first_line_only", "ciphrona state 1", "is cut short (no end line)"},
        {"cut_in_a_value", "ciphrona state 1\nbase DEC\nr0 0x1.9", "is cut short (no end line)"},
        {"unknown_key", "ciphrona state 1\ncolour red\nend\n", "line 2 is not understood"},
        {"register_eleven", "ciphrona state 1\nr10 1\nend\n", "line 2 is not understood"},
        {"bad_number", "ciphrona state 1\nr1 12abc\nend\n", "line 2 is not understood"},
        {"number_out_of_range", "ciphrona state 1\nr1 1e999\nend\n", "line 2 is not understood"},
        {"number_below_range", "ciphrona state 1\nr1 1e-400\nend\n", "line 2 is not understood"},
        {"two_values", "ciphrona state 1\nr1 1 2\nend\n", "line 2 is not understood"},
        {"no_value", "ciphrona state 1\nr1\nend\n", "line 2 is not understood"},
        {"bad_base", "ciphrona state 1\nbase TEN\nend\n", "line 2 is not understood"},
        {"bad_angle", "ciphrona state 1\nangle TURN\nend\n", "line 2 is not understood"},
        {"bad_notation", "ciphrona state 1\nnotation ENG\nend\n", "line 2 is not understood"},
        {"accuracy_ten", "ciphrona state 1\naccuracy 10\nend\n", "line 2 is not understood"},
        {"accuracy_negative", "ciphrona state 1\naccuracy -1\nend\n", "line 2 is not understood"},
        {"after_the_end", "ciphrona state 1\nend\nr1 1\n", "line 3 follows the end line"},
        {"nul_byte", std::string("ciphrona state 1\nr1 1\0\nend\n", 26), "holds a NUL byte"},
        {"long_line", "ciphrona state 1\nr1 " + std::string(300, '1') + "\nend\n", "line 2 is too long"},
    };
    for (const RefusedRow& row : rows) {
        ParseOutcome read = parse(row.text);
        EXPECT_FALSE(read.ok) << row.name;
        EXPECT_EQ(read.problem, row.problem) << row.name;
        // The mask must be 0 even when good lines came before the fault, as with the base line in
        // the row cut inside a value. A caller can't mistake part of a refused file for kept
        // fields.
        EXPECT_EQ(read.present, 0u) << row.name;
    }
}

// The accepted words match as a whole and without regard to case. Anything else counts as off,
// including an empty word, a leading blank and a number other than 1.
TEST(StateFormat, ResourceWords) {
    const struct {
        const char* word;
        bool on;
    } rows[] = {{"true", true}, {"True", true}, {"ON", true},   {"yes", true},  {"1", true},
                {"false", false}, {"off", false}, {"no", false}, {"0", false},  {"", false},
                {"truely", false}, {" true", false}, {"2", false}};
    for (const auto& row : rows) EXPECT_EQ(keep_state_word(row.word), row.on) << "\"" << row.word << "\"";
}

// ---- The files ----

std::string read_back(const std::string& path, StateRead* result) {
    // The buffer is shared between calls, so the text is copied out before returning. It has one
    // byte more than the longest file accepted.
    static char buffer[STATE_FILE_READ_LIMIT + 1];
    long length = 0;
    *result = read_state_file(path.c_str(), buffer, sizeof buffer, &length);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// The sizes sit on both sides of the limit: a file of exactly the limit is read, one byte more is
// refused with length 0.
TEST(StateFiles, TheReadIsBoundedAndTakesRegularFilesOnly) {
    std::string dir = make_scratch_directory("ciphrona-state-files-");
    write_scratch_file(dir + "/fits", std::string(STATE_FILE_READ_LIMIT, 'x'));
    write_scratch_file(dir + "/too_long", std::string(STATE_FILE_READ_LIMIT + 1, 'x'));
    write_scratch_file(dir + "/target", "ciphrona state 1\nend\n");
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/directory").c_str(), 0700), 0);
    // A sparse file 1 TiB long takes almost no disk space, yet a read without a bound would run on
    // for a very long time.
    ASSERT_GT(write_sparse_file(dir + "/endless", "ciphrona state 1\n", 1LL << 40), 0);
    const struct {
        const char* name;
        StateRead result;
        std::size_t length;
    } rows[] = {
        {"fits", STATE_READ_OK, STATE_FILE_READ_LIMIT},
        {"too_long", STATE_READ_TOO_LONG, 0},
        {"endless", STATE_READ_TOO_LONG, 0},
        {"target", STATE_READ_OK, 21},
        {"link", STATE_READ_NOT_REGULAR, 0},
        {"fifo", STATE_READ_NOT_REGULAR, 0},  // opened without waiting for a writer
        {"directory", STATE_READ_NOT_REGULAR, 0},
        {"missing", STATE_READ_ABSENT, 0},
        {"missing/below", STATE_READ_ABSENT, 0},
        {"target/below", STATE_READ_ABSENT, 0},
    };
    // A path below a missing directory or below a regular file counts as absent, the same as a
    // missing file, and not as an error of its own.
    for (const auto& row : rows) {
        StateRead result{};
        std::string text = read_back(dir + "/" + row.name, &result);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(text.size(), row.length) << row.name;
    }
    StateRead result{};
    // A device that never reaches an end must be turned away for its type.
    EXPECT_EQ(read_back("/dev/zero", &result), "");
    EXPECT_EQ(result, STATE_READ_NOT_REGULAR);
}

TEST(StateFiles, AWriteReplacesTheWholeFileAndLeavesNothingBehind) {
    // Two levels are missing below the scratch directory, so the call has to create parents as
    // well.
    std::string dir = make_scratch_directory("ciphrona-state-files-") + "/made/below";
    ASSERT_TRUE(make_state_directory(dir.c_str()));
    struct stat status;
    ASSERT_EQ(stat(dir.c_str(), &status), 0);
    // Only the owner may enter the directory; the mask drops the file type bits from the mode.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(make_state_directory(dir.c_str())) << "a directory that is there already";
    std::string path = dir + "/state";
    // Short, long, then short again: if the file were overwritten in place without being cut, the
    // third read would show the tail of the 5000 bytes.
    for (const std::string& text : {std::string("first\n"), std::string(5000, 'y'), std::string("third\n")}) {
        ASSERT_TRUE(replace_state_file(path.c_str(), text.c_str(), static_cast<long>(text.size())));
        StateRead result{};
        EXPECT_EQ(read_back(path, &result), text);
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    // The temporary file's name is the target's path, the process number and .new, so the test can
    // work it out from its own number.
    std::string leftover = path + "." + std::to_string(getpid()) + ".new";
    EXPECT_NE(access(leftover.c_str(), F_OK), 0) << "the temporary file is gone";
    // One left over by a process of the same number that was killed mid-write is no obstacle.
    write_scratch_file(leftover, "torn");
    ASSERT_TRUE(replace_state_file(path.c_str(), "fourth\n", 7));
    StateRead result{};
    EXPECT_EQ(read_back(path, &result), "fourth\n");
    EXPECT_NE(access(leftover.c_str(), F_OK), 0);

    char aside[TEXT_SIZE];
    // Setting aside moves the file to the same path with .bad added and hands that name back. The
    // bytes must survive, and the old path must be free afterwards.
    ASSERT_TRUE(set_state_file_aside(path.c_str(), aside));
    EXPECT_EQ(std::string(aside), path + ".bad");
    EXPECT_EQ(read_back(path + ".bad", &result), "fourth\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(StateFiles, WhatCannotBeMadeOrWrittenFails) {
    std::string dir = make_scratch_directory("ciphrona-state-files-");
    write_scratch_file(dir + "/file", "in the way");
    std::string below_file = dir + "/file/ciphrona";
    EXPECT_FALSE(make_state_directory(below_file.c_str()));
    // errno is checked straight after the failing call, before another call can change it.
    EXPECT_EQ(errno, ENOTDIR);
    // Something already at the path is accepted only if it is a directory; a regular file there is
    // a failure.
    EXPECT_FALSE(make_state_directory((dir + "/file").c_str()));
    EXPECT_FALSE(replace_state_file((below_file + "/state").c_str(), "x\n", 2));
    // A directory standing where the file goes is not replaced, and nothing is left beside it.
    ASSERT_EQ(mkdir((dir + "/state").c_str(), 0700), 0);
    EXPECT_FALSE(replace_state_file((dir + "/state").c_str(), "x\n", 2));
    std::string leftover = dir + "/state." + std::to_string(getpid()) + ".new";
    EXPECT_NE(access(leftover.c_str(), F_OK), 0);
}

TEST(StateFiles, TheDirectoryFollowsTheDesktopsVariables) {
    // The path is 301 characters before the program's own part is added. Its row expects failure
    // although HOME is usable, so an overlong path is neither cut short nor replaced by the
    // fallback.
    const std::string too_long = "/" + std::string(300, 'd');
    const struct {
        const char* name;
        const char* xdg_state_home;  // nullptr: unset
        const char* home;
        // The directory is compared only when this is true; what the buffer holds after a failure
        // is left open.
        bool found;
        const char* directory;
    } rows[] = {
        {"xdg", "/var/xdg", "/home/u", true, "/var/xdg/ciphrona"},
        {"xdg_unset", nullptr, "/home/u", true, "/home/u/.local/state/ciphrona"},
        {"xdg_empty", "", "/home/u", true, "/home/u/.local/state/ciphrona"},
        {"xdg_relative", "state", "/home/u", true, "/home/u/.local/state/ciphrona"},
        {"no_home", nullptr, nullptr, false, ""},
        {"empty_home", nullptr, "", false, ""},
        {"xdg_without_home", "/var/xdg", nullptr, true, "/var/xdg/ciphrona"},
        {"too_long", too_long.c_str(), "/home/u", false, ""},
    };
    for (const auto& row : rows) {
        // Both variables are set or unset for each row, so nothing carries over from the row
        // before.
        if (row.xdg_state_home) setenv("XDG_STATE_HOME", row.xdg_state_home, 1); else unsetenv("XDG_STATE_HOME");
        if (row.home) setenv("HOME", row.home, 1); else unsetenv("HOME");
        char directory[TEXT_SIZE] = "";
        EXPECT_EQ(state_directory(directory), row.found) << row.name;
        if (row.found) {
            EXPECT_STREQ(directory, row.directory) << row.name;
        }
    }
}

}  // namespace
