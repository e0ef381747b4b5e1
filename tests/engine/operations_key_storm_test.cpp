// Long pseudo-random key sequences through every operation: the state stays within its ranges,
// every text stays terminated inside its field, and clr always brings the calculator back.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_steps.h"

#include "engine/key_processing.h"

#include <cstring>
#include <random>

TEST(KeyStorm, StateStaysInRange) {
    engine_start();
    reset_calculator();
    // The keys of the calculation itself: digits, point, EXP, operators, functions, modes,
    // shifts, ACC, trigonometry, registers, constants, clr and bsp. QUIT and OFF are left out.
    const std::string keys = std::string("0123456789abcdef.E+-x/%Y&|^n=!@RSNG{}~][CIFUBODHhiA<>#srM") +
                             K_SIN K_COS K_TAN K_DEG K_GRAD K_RAD K_SCI "\x08" + std::string(1, CTRL_E);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    std::uniform_int_distribution<int> clear_now(0, 40);
    for (int n = 0; n < 20000; n++) {
        const char key = keys[pick(random)];
        press_button(find_button(static_cast<unsigned char>(key)));
        if (clear_now(random) == 0) press_button(find_button(KEY_DEL));
        ASSERT_LT(std::strlen(calc.display), sizeof calc.display) << "press " << n;
        ASSERT_GE(calc.base, BASE_BIN);
        ASSERT_LE(calc.base, BASE_HEX);
        ASSERT_GE(calc.angle, ANGLE_DEG);
        ASSERT_LE(calc.angle, ANGLE_RAD);
        ASSERT_GE(calc.accuracy, 0);
        ASSERT_LE(calc.accuracy, 9);
    }
    if (calc.registers_shown) press_keys("M");
    reset_calculator();
    press_keys("2+3=");
    EXPECT_EQ(shown(), "5.00");
}
