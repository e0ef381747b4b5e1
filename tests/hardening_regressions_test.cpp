// Cases the fuzz targets found, kept as plain tests of the program's own start-up and keys.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/program_drive.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/panel_drawing.h"

#include <cstring>
#include <string>

// A register that cannot be shown (0 / 0 stored by STO /) puts the calculator in the error state
// when the register window paints it; the display then shows the "Error" its text holds, not
// the number it showed before.
TEST(HardeningRegressions, RegisterWindowErrorShowsInTheDisplay) {
    app_start();
    struct Row {
        std::string keys;
    };
    const Row rows[] = {{"s/3M"}, {"M0s/5"}, {"9s00s/0M"}};
    for (const Row& row : rows) {
        reset_calculator();
        if (calc.registers_shown) press_keys("M");
        press_keys(row.keys);
        EXPECT_NE(calc.error, 0) << "keys: " << row.keys;
        EXPECT_STREQ(calc.display, "Error") << "keys: " << row.keys;
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, calc.display) << "keys: " << row.keys;
        std::string why;
        EXPECT_TRUE(wait_until([&] { return display_shows(test_display(), frontend.panel_window, "Error", &why); }))
            << "keys: " << row.keys << ": " << why;
        press_keys("M");  // MEM passes the error lock and hides the window
    }
}
