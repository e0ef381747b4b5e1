// Binary operators: strict left-to-right chains, the repeatable "=", per cent, powers, the
// overflow reports of the four checked operations and the 32-bit logic.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

#include "engine/operators.h"

#include <cmath>
#include <cstdint>

TEST(Operators, ChainsEvaluateLeftToRight) {
    engine_start();
    expect_rows({
        {{{"2+3=", "5.00"}, {"=", "8.00"}, {"=", "11.00"}}},
        {{{"2+3=", "5.00"}, {"4=", "7.00"}}},
        {{{"10-3=", "7.00"}, {"4=", "-1.00"}}},
        {{{"10/2=", "5.00"}, {"8=", "0.25"}}},
        {{{"2+3x", "5.00"}, {"4=", "20.00"}}},
        {{{"2+3=", "5.00"}, {"x", "5.00"}, {"4=", "20.00"}}},
        {{{"2+", "2.00"}, {"+", "4.00"}}},
        {{{"200%10=", "20.00"}}},
        {{{"7X6=", "42.00"}}},
        {{{"7*6=", "42.00"}}},
        {{{"7x6\r", "42.00"}}},
        {{{"3=", "3.00"}, {"=", "3.00"}}},
        {{{"2x3=", "6.00"}, {"=", "18.00"}, {"=", "54.00"}}},
        {{{"1E38-1E38=", "0.00"}}},
        {{{"1E38=C-1E38=", "-2.00e+38"}}},
        {{{"0/0=", "0.00"}}},
        {{{"0/5=", "0.00"}}},
    });
}

TEST(Operators, OverflowsAreReportedInWords) {
    engine_start();
    expect_error_rows({
        {"1E38+1E38=", "add: OVERFLOW error"},
        {"1E38-1E38CRC=", "sub: OVERFLOW error"},  // 1e38 - (-1e38)
        {"1E20x1E20=", "mult: OVERFLOW error"},
        {"1E20x1E20x", "mult: OVERFLOW error"},
        {"5/0=", "div: OVERFLOW error"},
        {"1/1E39C=", "div: OVERFLOW error"},
        {"1E30/1E9C=", "div: OVERFLOW error"},
    });
    // The error code of an overflow, and the results it leaves.
    reset_calculator();
    press_keys("1E20x1E20=");
    EXPECT_EQ(calc.error, OVERFLOW_CODE);
    EXPECT_EQ(calc.value, 0.0);
    EXPECT_EQ(calc.result, 0.0);
    // Just below the limit is no overflow.
    reset_calculator();
    press_keys("1E19x1E19=");
    EXPECT_EQ(calc.error, 0);
    EXPECT_EQ(calc.value, 1e38);
}

TEST(Operators, OverflowLimitsAreExact) {
    engine_start();
    // The limit itself: sums and differences may reach it, products and quotients may not.
    reset_calculator();
    EXPECT_EQ(checked_add(OVERFLOW_LIMIT, 0), OVERFLOW_LIMIT);
    EXPECT_EQ(calc.error, 0);
    EXPECT_EQ(checked_sub(OVERFLOW_LIMIT, 0), OVERFLOW_LIMIT);
    EXPECT_EQ(calc.error, 0);
    EXPECT_EQ(checked_add(-1e38, -1e38), -2e38);  // only the upper side is checked
    EXPECT_EQ(calc.error, 0);
    EXPECT_EQ(checked_mult(OVERFLOW_LIMIT, 1), 0.0);
    EXPECT_EQ(calc.error, OVERFLOW_CODE);
    EXPECT_EQ(shown(), "mult: OVERFLOW error");
    reset_calculator();
    EXPECT_EQ(checked_div(OVERFLOW_LIMIT, 1), 0.0);
    EXPECT_EQ(shown(), "div: OVERFLOW error");
    reset_calculator();
    EXPECT_TRUE(std::isnan(checked_add(NAN, 1)));  // undefined values pass through
    EXPECT_TRUE(std::isnan(checked_mult(NAN, 2)));
    EXPECT_EQ(calc.error, 0);
}

TEST(Operators, PowerRules) {
    engine_start();
    expect_rows({
        {{{"8CY3=", "-512.00"}}},
        {{{"8CY2=", "64.00"}}},
        {{{"2Y10=", "1024.00"}}},
        {{{"0Y2=", "0.00"}}},
        {{{"2Y1C=", "0.50"}}},
        {{{"10Y300=", "1.00e+300"}}},
        {{{"4Y.5=", "2.00"}}},
    });
    expect_error_rows({
        {"0Y0=", "Error"},
        {"0Y1C=", "Error"},
        {"8CY.5=", "Error"},
        {"10Y309=", "Error"},
        {"1Y1CSMM=", "Error"},  // an undefined exponent, left by SQRT once MEM ends its error
    });
}

TEST(Operators, LogicOnThirtyTwoBitWords) {
    engine_start();
    expect_rows({
        {{{"6&3=", "2.00"}}},
        {{{"12|3=", "15.00"}}},
        {{{"12^10=", "6.00"}}},
        {{{"0n0=", "4294967295.00"}}},
        {{{"1n0=", "4294967294.00"}}},
        {{{"1C|0=", "4294967295.00"}}},
        {{{".5C|0=", "4294967295.00"}}},
        {{{"5.9|0=", "5.00"}}},
        {{{"1E11&1=", "0.00"}}},
        {{{"4294967296|0=", "0.00"}}},
        {{{"4294967297C|0=", "4294967295.00"}}},
        {{{"68719476735|0=", "4294967295.00"}}},  // 2^36 - 1: its low word
        {{{"68719476737|0=", "0.00"}}},           // beyond 2^36
        {{{"68719476737C|0=", "0.00"}}},
    });
    // The word conversion on its own, undefined values included.
    EXPECT_EQ(to_uint32(-1), 4294967295u);
    EXPECT_EQ(to_uint32(-0.5), 4294967295u);
    EXPECT_EQ(to_uint32(4294967296.0), 0u);
    EXPECT_EQ(to_uint32(68719476736.0), 0u);
    EXPECT_EQ(to_uint32(NAN), 0u);
    EXPECT_EQ(to_uint32(INFINITY), 0u);
    EXPECT_EQ(to_uint32(-INFINITY), 0u);
    EXPECT_EQ(from_uint32(4294967295u), 4294967295.0);
}
