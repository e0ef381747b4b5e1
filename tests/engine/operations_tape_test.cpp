// The paper tape's lines for key sequences, made by the engine and kept by the recording front end:
// each row starts from a cleared calculator with the tape on and names the lines it expects, oldest
// first, and the number each line names as its own.
#include <gtest/gtest.h>

#include "support/engine_run.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/tape.h"

#include <string>

namespace {

struct TapeRow {
    const char* keys;
    const char* lines;    // every line, "|" after each
    const char* numbers;  // the number of each line, "|" after each ("" for a clear or an error)
};

std::string recorded(bool numbers) {
    std::string out;
    for (long n = 0; n < recorded_tape.made; n++) {
        const RecordedTapeLine& line = recorded_tape.lines[n % RECORDED_TAPE_LINES];
        out += numbers ? line.number : line.text;
        out += "|";
    }
    return out;
}

void run_rows(const TapeRow* rows, int count) {
    for (int i = 0; i < count; i++) {
        const TapeRow& row = rows[i];
        reset_calculator();
        tape_recording = true;
        reset_tape();
        press_keys(row.keys);
        EXPECT_EQ(recorded(false), row.lines) << "keys: " << row.keys;
        EXPECT_EQ(recorded(true), row.numbers) << "keys: " << row.keys;
        tape_recording = false;
    }
}

}  // namespace

TEST(OperationsTape, ArithmeticPendingOperatorsAndRepeatedEquals) {
    engine_start();
    const TapeRow rows[] = {
        // keys        lines                                           numbers
        {"12+3=",      "12.00 +|3.00 = 15.00|",                         "12.00|15.00|"},
        {"12+3==",     "12.00 +|3.00 = 15.00|15.00 + 3.00 = 18.00|",    "12.00|15.00|18.00|"},
        {"2+3x4=",     "2.00 +|3.00 x|4.00 = 20.00|",                   "2.00|3.00|20.00|"},
        {"12+3=x2=",   "12.00 +|3.00 = 15.00|15.00 x|2.00 = 30.00|",    "12.00|15.00|15.00|30.00|"},
        {"9/4=",       "9.00 /|4.00 = 2.25|",                           "9.00|2.25|"},
        {"200%5=",     "200.00 %|5.00 = 10.00|",                        "200.00|10.00|"},
        {"2Y10=",      "2.00 y^x|10.00 = 1024.00|",                     "2.00|1024.00|"},
        {"12&10=",     "12.00 AND|10.00 = 8.00|",                       "12.00|8.00|"},
        {"5=",         "5.00 = 5.00|",                                  "5.00|"},
        {"5==",        "5.00 = 5.00|5.00 = 5.00|",                      "5.00|5.00|"},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(OperationsTape, FunctionsRegistersAndClear) {
    engine_start();
    const TapeRow rows[] = {
        // keys        lines                                    numbers
        {"2S",         "SQRT 2.00 = 1.41|",                     "1.41|"},
        {"5!",         "x! 5.00 = 120.00|",                     "120.00|"},
        {"5C",         "CHS 5.00 = -5.00|",                     "-5.00|"},
        {"1.5E3C",     "",                                      ""},   // CHS of the exponent being typed
        {"30\x13",     "SIN 30.00 = 0.50|",                     "0.50|"},
        {"i.5\x13",    "INV SIN 0.50 = 30.00|",                 "30.00|"},
        {"8<3",        "8.00 < 3 = 64.00|",                     "64.00|"},
        {"5s3",        "STO 3 = 5.00|",                         "5.00|"},
        {"5s3 2s+3",   "STO 3 = 5.00|STO+ 3 = 7.00|",           "5.00|7.00|"},
        {"5s3 0r3",    "STO 3 = 5.00|RCL 3 = 5.00|",            "5.00|5.00|"},
        {"7\x05" "4",  "EXCH 4 = 0.00|",                        "0.00|"},
        {"#3",         "CON 3 = 3.14|",                         "3.14|"},
        {"12+\x7f",    "12.00 +|CLEAR|",                        "12.00||"},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(OperationsTape, Errors) {
    engine_start();
    const TapeRow rows[] = {
        // keys           lines                                                  numbers
        {"1/0=",          "1.00 /|0.00 = div: OVERFLOW error|",                  "1.00||"},
        {"1/0+",          "1.00 /|0.00 +|div: OVERFLOW error|",                  "1.00|0.00||"},
        {"0-1S",          "0.00 -|SQRT 1.00 = 1.00|",                            "0.00|1.00|"},
        {"1CS",           "CHS 1.00 = -1.00|SQRT -1.00 = Error|",                "-1.00||"},
        // the error has its one line; the keys the lock refuses make none, clr starts afresh
        {"1CS5+\x7f" "2", "CHS 1.00 = -1.00|SQRT -1.00 = Error|CLEAR|",          "-1.00|||"},
        {"200!",          "x! 200.00 = mult: OVERFLOW error|",                   "|"},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(OperationsTape, EachBase) {
    engine_start();
    const TapeRow rows[] = {
        // keys          lines                            numbers
        {"B101+11=",     "101.00 +|11.00 = 1000.00|",     "101.00|1000.00|"},
        {"O17+1=",       "17.00 +|1.00 = 20.00|",         "17.00|20.00|"},
        {"Hff+1=",       "ff.00 +|1.00 = 100.00|",        "ff.00|100.00|"},
        // a line keeps the base it was made in
        {"12+H",         "12.00 +|",                      "12.00|"},
        {"D7/2=",        "7.00 /|2.00 = 3.50|",           "7.00|3.50|"},
        {"\x0e" "1+1=",  "1.00e+00 +|1.00e+00 = 2.00e+00|", "1.00e+00|2.00e+00|"},
        {"A47/3=",       "7.0000 /|3.0000 = 2.3333|",     "7.0000|2.3333|"},
    };
    run_rows(rows, sizeof rows / sizeof rows[0]);
}

// With the tape off, as the program starts, the engine makes no line at all.
TEST(OperationsTape, NoLinesWithTheTapeOff) {
    engine_start();
    reset_calculator();
    tape_recording = false;
    reset_tape();
    const long calls = recording.calls;
    press_keys("12+3=2S5s3\x7f");
    EXPECT_EQ(recorded_tape.made, 0);
    EXPECT_GT(recording.calls, calls);
}
