// One-operand functions: factorial, squares, reciprocals, roots, logarithms, exponentials, the
// word masks, CHS (also on a typed exponent), INT, FRAC and ABS.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

#include "engine/functions.h"
#include "engine/operators.h"

#include <cmath>

TEST(Functions, ShowTheirResults) {
    engine_start();
    // The edge rows fix what each function does outside its natural domain: factorial hands back
    // 0, 2.5 and -3 unchanged, and "]" keeps the low 16 bits, so 70000 becomes 70000 - 65536 =
    // 4464. 1E11 lies beyond 2^36 and converts to the word 0, which "~" turns into 4294967295.
    expect_rows({
        {{{"5!", "120.00"}}},
        {{{"33!", "8.68e+36"}}},
        {{{"2.5!", "2.50"}}},
        {{{"0!", "0.00"}}},
        {{{"3C!", "-3.00"}}},
        {{{"12@", "144.00"}}},
        {{{"4R", "0.25"}}},
        {{{"9S", "3.00"}}},
        {{{"1N", "0.00"}}},
        {{{"100G", "2.00"}}},
        {{{"1{", "2.72"}}},
        {{{"709{", "8.22e+307"}}},
        {{{"3}", "1000.00"}}},
        {{{"0~", "4294967295.00"}}},
        {{{"1E11~", "4294967295.00"}}},
        {{{"70000]", "4464.00"}}},
        {{{"1C]", "65535.00"}}},
        {{{"1C[", "4294967295.00"}}},
        {{{"5.7[", "5.00"}}},
        {{{"3C", "-3.00"}, {"C", "3.00"}}},
        {{{"2.7CI", "-2.00"}}},
        {{{"2.7CF", "-0.70"}}},
        {{{"2.7I", "2.00"}}},
        {{{".5CI", "0.00"}}},
        {{{"3.5CU", "3.50"}}},
        {{{"5000000000.5I", "5000000000.00"}}},
        {{{"5000000000.5F", "0.50"}}},
        {{{"3000000000.7CI", "-3000000000.00"}}},
    });
}

TEST(Functions, LeaveThePendingOperationAlone) {
    engine_start();
    // A function replaces only the operand on display: in "10-4!" the 4 becomes 24 while "10-"
    // waits, so "=" gives 10 - 24 = -14.
    expect_rows({
        {{{"2+9S", "3.00"}, {"=", "5.00"}}},
        {{{"2+3=", "5.00"}, {"@", "25.00"}, {"+1=", "26.00"}}},
        {{{"10-4!", "24.00"}, {"=", "-14.00"}}},
    });
}

TEST(Functions, ChsFlipsATypedExponent) {
    engine_start();
    reset_calculator();
    press_keys("1E5");
    EXPECT_EQ(calc.exponent_entry, 1);
    press_keys("C");
    EXPECT_EQ(calc.value, 1e-5);
    EXPECT_EQ(shown(), "1.00e-05");
    // Once this flag drops, the next CHS acts on the number's sign and no longer on the exponent.
    EXPECT_EQ(calc.exponent_entry, 0);
    press_keys("7");  // a digit starts a new number
    EXPECT_EQ(shown(), "7");
    EXPECT_EQ(calc.value, 7.0);
    press_keys("C");  // and CHS negates again
    EXPECT_EQ(shown(), "-7.00");
}

TEST(Functions, FailuresLockTheKeypad) {
    engine_start();
    // Squares, reciprocals and factorials report through the checked operations, so 34! fails at
    // about 2.95e38. Exponentials may go on to the limit of a double: 709 passes above, 710 gives
    // a plain "Error".
    expect_error_rows({
        {"34!", "mult: OVERFLOW error"},
        {"1E20@", "mult: OVERFLOW error"},
        {"0R", "div: OVERFLOW error"},
        {"1CS", "Error"},
        {"0N", "Error"},
        {"0G", "Error"},
        {"1CN", "Error"},
        {"710{", "Error"},
        {"309}", "Error"},
        {"1E20{", "Error"},
    });
}

TEST(Functions, IntegerPartBeyondThirtyTwoBits) {
    engine_start();
    const struct {
        const char* keys;
        double value;
    } rows[] = {
        {"1E20I", 1e20}, {"1E20F", 0}, {"1E20=CI", -1e20}, {"4500000000.5CF", -0.5}, {".5CI", 0},
    };
    for (const auto& row : rows) {
        reset_calculator();
        press_keys(row.keys);
        EXPECT_EQ(calc.value, row.value) << "keys: " << row.keys;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately: INT of
        // -0.5 must give a positive zero.
        EXPECT_FALSE(std::signbit(calc.value) != std::signbit(row.value)) << "keys: " << row.keys;
        EXPECT_EQ(calc.error, 0) << "keys: " << row.keys;
    }
}

TEST(Functions, FactorialEdges) {
    engine_start();
    reset_calculator();
    // The tolerance is about eight steps between neighbouring doubles at this size, room for
    // rounding in the partial products.
    EXPECT_NEAR(factorial(33), 8.683317618811886e36, 1e22);
    EXPECT_EQ(calc.error, 0);
    // Values outside the 32-bit range and undefined values come back unchanged.
    EXPECT_EQ(factorial(3e9), 3e9);
    EXPECT_EQ(factorial(-3e9), -3e9);
    EXPECT_EQ(factorial(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(factorial(NAN)));
    EXPECT_EQ(calc.error, 0);
    // The largest integral argument stops at the first overflowing partial product.
    EXPECT_EQ(factorial(2147483647.0), 0.0);
    // The overflow case comes last because its code stays in calc.error and would fail the zero
    // checks above.
    EXPECT_EQ(calc.error, OVERFLOW_CODE);
    EXPECT_EQ(shown(), "mult: OVERFLOW error");
}
