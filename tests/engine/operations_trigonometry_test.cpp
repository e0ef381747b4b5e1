// SIN, COS and TAN with HYP and INV in degrees, grads and radians, and the unit keys that show
// the last trigonometric result again in the new unit.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

#include <cmath>

TEST(Trigonometry, ShownResults) {
    engine_start();
    expect_rows({
        {{{"30" K_SIN, "0.50"}}},
        {{{"60" K_COS, "0.50"}}},
        {{{"45" K_TAN, "1.00"}}},
        {{{"90" K_COS, "6.12e-17"}}},
        {{{"1i" K_TAN, "45.00"}}},
        {{{".5i" K_COS, "60.00"}}},
        {{{K_GRAD "100" K_SIN, "1.00"}}},
        {{{K_GRAD "50" K_TAN, "1.00"}}},
        {{{K_RAD "0" K_COS, "1.00"}}},
        {{{K_RAD "1i" K_TAN, "0.79"}}},
        {{{K_GRAD "1i" K_TAN, "50.00"}}},
        {{{"h1" K_SIN, "1.75e-02"}}},        // sinh of 1 degree
        {{{K_RAD "h1" K_SIN, "1.18"}}},
        {{{K_RAD "h1" K_COS, "1.54"}}},
        {{{K_RAD "h1" K_TAN, "0.76"}}},
        {{{"ih1" K_SIN, "50.50"}}},          // arsinh 1 expressed in degrees
        {{{K_RAD "ih2" K_COS, "1.32"}}},
        {{{K_RAD "ih.5" K_TAN, "0.55"}}},
        {{{K_GRAD "200" K_COS, "-1.00"}}},
        {{{K_RAD "3.1415926535" K_SIN, "8.98e-11"}}},
        {{{"h45" K_TAN, "0.66"}}},                 // tanh of a quarter turn's half
        {{{K_GRAD "h100" K_COS, "2.51"}}},         // cosh of a right angle in radians
        {{{K_RAD ".5i" K_SIN, "0.52"}}},
        {{{K_GRAD ".5i" K_COS, "66.67"}}},
        {{{K_GRAD "ih1" K_SIN, "56.11"}}},         // arsinh 1 expressed in grads
        {{{"ih.5" K_TAN, "31.47"}}},
        {{{"2+30" K_SIN, "0.50"}, {"=", "0.50"}}},  // the function replaces the pending addition
    });
    // TAN of 90 degrees is finite.
    reset_calculator();
    press_keys("90" K_TAN);
    EXPECT_EQ(calc.error, 0);
    EXPECT_NEAR(calc.value / 1.633123935319537e16, 1.0, 1e-12);
    reset_calculator();
    press_keys("30" K_SIN);
    EXPECT_NEAR(calc.value, 0.5, 1e-15);
}

TEST(Trigonometry, UnitKeysShowTheLastResultAgain) {
    engine_start();
    expect_rows({
        {{{".5i" K_SIN, "30.00"}, {K_RAD, "0.52"}, {K_GRAD, "33.33"}, {K_DEG, "30.00"}}},
        {{{"30" K_SIN, "0.50"}, {K_RAD, "0.50"}, {K_GRAD, "0.50"}}},
        {{{".5i" K_SIN, "30.00"}, {"@", "900.00"}, {K_RAD, "0.52"}}},
        {{{".5i" K_SIN, "30.00"}, {"7", "7"}, {K_GRAD, "33.33"}}},
        {{{"1i" K_TAN, "45.00"}, {"=", "45.00"}, {K_RAD, "0.79"}}},  // = keeps the trigonometric key
        {{{"1i" K_TAN, "45.00"}, {"+", "45.00"}, {K_RAD, "45.00"}}},  // an operator ends it
        {{{"7" K_RAD, "7"}, {K_DEG, "7"}}},  // no trigonometric key pending: nothing shown again
    });
    reset_calculator();
    press_keys(K_RAD);
    EXPECT_EQ(calc.angle, ANGLE_RAD);
    press_keys(K_GRAD);
    EXPECT_EQ(calc.angle, ANGLE_GRAD);
    press_keys(K_DEG);
    EXPECT_EQ(calc.angle, ANGLE_DEG);
}

TEST(Trigonometry, OutsideTheDomainIsAnError) {
    engine_start();
    expect_error_rows({
        {"2i" K_SIN, "Error"},
        {"2Ci" K_COS, "Error"},
        {"1ih" K_TAN, "Error"},
        {".5ih" K_COS, "Error"},
        {K_RAD "1000h" K_SIN, "Error"},
        {K_RAD "1000h" K_COS, "Error"},
    });
}
