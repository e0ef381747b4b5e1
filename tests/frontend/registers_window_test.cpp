// The register window follows every STO and EXCH while it is shown.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Rightmost x of the ink on the line of register i in the register window, or -1 when the line is blank.
int register_line_ink_end(int i) {
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_display(), frontend.register_window, 0, 0, PANEL_WIDTH, REGISTER_WINDOW_HEIGHT,
                              AllPlanes, ZPixmap);
    int baseline = 40 + 15 * i, end = -1;
    for (int y = baseline - 10; y < baseline + 3; y++)
        for (int x = 0; x < PANEL_WIDTH; x++)
            if (XGetPixel(image, x, y) != slot_pixel(PAL_WHITE) && x > end) end = x;
    XDestroyImage(image);
    return end;
}

// Where the ink of the line "i   text" ends when drawn at x = 15.
int expected_ink_end(int i, const char* text) {
    char line[64];
    std::snprintf(line, sizeof line, "%1d   %s", i, text);
    return 15 + XTextWidth(frontend.fonts[FONT_NORMAL], line, static_cast<int>(std::strlen(line))) - 1;
}

void expect_line(int i, const char* text, const std::string& keys) {
    int end = register_line_ink_end(i);
    int expected = expected_ink_end(i, text);
    EXPECT_LE(end, expected) << "keys: " << keys << " register " << i << " should read " << text;
    EXPECT_GE(end, expected - 2) << "keys: " << keys << " register " << i << " should read " << text;
}

}  // namespace

TEST(RegistersWindow, ShowsEveryChange) {
    app_start();
    move_pointer(150, 15);
    reset_calculator();
    type_keys("M");
    ASSERT_EQ(calc.registers_shown, 1);
    for (int i = 0; i < REGISTER_COUNT; i++) expect_line(i, "0.00", "M");
    struct Row {
        std::string keys;
        int register_index;
        const char* text;
    };
    const Row rows[] = {
        {"12345.5s3", 3, "12345.50"},
        {"2s+3", 3, "12347.50"},
        {"7" + EXCH + "3", 3, "7.00"},
        {"9s0", 0, "9.00"},
        {"1s/9", 9, "1.00"},
        {"0s/9", 9, "Error"},
    };
    for (const Row& row : rows) {
        type_keys(row.keys);
        expect_line(row.register_index, row.text, row.keys);
    }
    // hidden, the window is left alone; shown again, it is painted afresh
    type_keys(std::string(1, static_cast<char>(KEY_DEL)) + "M");
    ASSERT_EQ(calc.registers_shown, 0);
    type_keys("5s4M");
    ASSERT_EQ(calc.registers_shown, 1);
    expect_line(4, "5.00", "5s4M");
    expect_line(3, "7.00", "5s4M");
}
