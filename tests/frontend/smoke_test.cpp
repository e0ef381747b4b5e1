// The program starts on a private X server and a key press reaches the engine.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"

TEST(Smoke, StartsAndTakesKeys) {
    app_start();
    EXPECT_EQ(calc.accuracy, 2);
    EXPECT_EQ(find_button('x'), 35);
    EXPECT_EQ(find_button('X'), 72);
    EXPECT_EQ(find_button('*'), 73);
    EXPECT_EQ(find_button(13), 74);
    EXPECT_EQ(find_button('Z'), -1);
    EXPECT_EQ(digit_value('A'), -1);
    EXPECT_EQ(digit_value('f'), 15);
}
