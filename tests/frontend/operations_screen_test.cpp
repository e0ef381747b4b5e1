// What the mode keys change on screen: the notation key's face and item, the base, angle, HYP and
// INV items, the keypad shading of the digit keys, and the register window in a new base or
// accuracy. Checked from the server's pixels.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/key_steps.h"

#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

// The pixels of a rectangle of one of the program's windows, as the server holds them.
std::vector<unsigned long> pixels_of(Window window, int x, int y, int width, int height) {
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_display(), window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr) return pixels;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) pixels.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return pixels;
}

// The whole key of a keypad position, both faces.
std::vector<unsigned long> key_pixels(int row, int column) {
    return pixels_of(frontend.panel_window, KEYPAD_LEFT + KEY_PITCH_X * column, KEYPAD_TOP + KEY_PITCH_Y * row,
                     KEY_WIDTH, KEY_HEIGHT);
}

std::vector<unsigned long> register_pixels() {
    return pixels_of(frontend.register_window, 0, 0, PANEL_WIDTH, REGISTER_WINDOW_HEIGHT);
}

constexpr int NOTATION_KEY_ROW = position_of(NOTATION_ROW).key_row, NOTATION_KEY_COLUMN = position_of(NOTATION_ROW).column;

}  // namespace

TEST(ModesOnScreen, NotationKeyDrawsItsNewLabel) {
    app_start();
    reset_calculator();
    press_keys(std::string(1, CTRL_L));
    const std::vector<unsigned long> sci_face = key_pixels(NOTATION_KEY_ROW, NOTATION_KEY_COLUMN);
    ASSERT_FALSE(sci_face.empty());
    EXPECT_EQ(item(ITEM_NOTATION), "FIX");

    press_keys("255" K_SCI);
    EXPECT_EQ(item(ITEM_NOTATION), "SCI");
    EXPECT_EQ(item(ITEM_DISPLAY), "2.55e+02");
    EXPECT_STREQ(BUTTONS[NOTATION_ROW].label, "FIX ");
    const std::vector<unsigned long> fix_face = key_pixels(NOTATION_KEY_ROW, NOTATION_KEY_COLUMN);
    EXPECT_NE(fix_face, sci_face) << "the face still shows SCI";
    // The key as the toggle drew it is the key as a full repaint draws it, lower face included.
    press_keys(std::string(1, CTRL_L));
    EXPECT_EQ(key_pixels(NOTATION_KEY_ROW, NOTATION_KEY_COLUMN), fix_face);

    press_keys(K_SCI);
    EXPECT_EQ(item(ITEM_NOTATION), "FIX");
    EXPECT_EQ(item(ITEM_DISPLAY), "255.00");
    EXPECT_STREQ(BUTTONS[NOTATION_ROW].label, "SCI ");
    EXPECT_EQ(key_pixels(NOTATION_KEY_ROW, NOTATION_KEY_COLUMN), sci_face);
}

TEST(ModesOnScreen, ItemsNameTheModes) {
    app_start();
    reset_calculator();
    const struct {
        std::string keys;
        int which;
        std::string text;
    } rows[] = {
        {"H", ITEM_BASE, "HEX"},    {"B", ITEM_BASE, "BIN"},    {"O", ITEM_BASE, "OCT"},
        {"D", ITEM_BASE, "DEC"},    {K_RAD, ITEM_ANGLE, "RAD"}, {K_GRAD, ITEM_ANGLE, "GRAD"},
        {K_DEG, ITEM_ANGLE, "DEG"}, {"h", ITEM_HYP, "HYP "},    {"h", ITEM_HYP, "    "},
        {"i", ITEM_INV, "INV "},    {"i", ITEM_INV, "    "},    {"h" K_CLR, ITEM_HYP, "    "},
    };
    std::string typed;
    for (const auto& row : rows) {
        press_keys(row.keys);
        typed += row.keys;
        EXPECT_EQ(item(row.which), row.text) << "keys: " << spelt(typed);
    }
}

TEST(ModesOnScreen, BaseKeysShadeTheDigitKeys) {
    app_start();
    reset_calculator();
    const int row_a = find_button('a'), row_2 = find_button('2'), row_9 = find_button('9');
    const struct {
        const char* keys;
        int row;
        int slot;
    } rows[] = {
        {"H", row_a, PAL_HEX_DIGIT}, {"H", row_9, PAL_DEC_DIGIT}, {"D", row_a, PAL_GREY},
        {"D", row_9, PAL_DEC_DIGIT}, {"O", row_9, PAL_GREY},      {"B", row_2, PAL_GREY},
        {"O", row_2, PAL_DEC_DIGIT},
    };
    for (const auto& row : rows) {
        press_keys(row.keys);
        EXPECT_EQ(BUTTONS[row.row].palette, row.slot) << "keys: " << row.keys << " row " << row.row;
        // A corner of the lower face, away from its label.
        const int key_row = position_of(row.row).key_row, key_column = position_of(row.row).column;
        const int x = KEYPAD_LEFT + KEY_PITCH_X * key_column + 36;
        const int y = KEYPAD_TOP + KEY_PITCH_Y * key_row + 29;
        EXPECT_EQ(panel_pixel(x, y), slot_pixel(row.slot)) << "keys: " << row.keys << " row " << row.row;
    }
    // While a second key is awaited the keypad is shaded for decimal, then for the base again.
    press_keys("H" "A");
    EXPECT_EQ(BUTTONS[row_a].palette, PAL_GREY);
    press_keys("3");
    EXPECT_EQ(BUTTONS[row_a].palette, PAL_HEX_DIGIT);
    EXPECT_EQ(calc.accuracy, 3);
}

TEST(ModesOnScreen, RegisterWindowFollowsBaseAndAccuracy) {
    app_start();
    reset_calculator();
    press_keys("255s0M");
    ASSERT_EQ(calc.registers_shown, 1);
    const std::vector<unsigned long> decimal = register_pixels();
    ASSERT_FALSE(decimal.empty());

    press_keys("H");
    const std::vector<unsigned long> hexadecimal = register_pixels();
    EXPECT_NE(hexadecimal, decimal) << "the register window still shows decimal";
    press_keys("MM");  // hidden and shown again: drawn afresh from its exposure
    ASSERT_EQ(calc.registers_shown, 1);
    EXPECT_EQ(register_pixels(), hexadecimal);

    press_keys("D");
    EXPECT_EQ(register_pixels(), decimal);

    press_keys("A5");
    const std::vector<unsigned long> five_places = register_pixels();
    EXPECT_NE(five_places, decimal) << "the register window still shows two places";
    press_keys("MM");
    EXPECT_EQ(register_pixels(), five_places);
    EXPECT_EQ(shown(), "255.00000");
    press_keys("M");
}

TEST(ModesOnScreen, TypedKeysReachTheOperations) {
    app_start();
    move_pointer(150, 15);  // the keyboard goes to the window under the pointer
    const struct {
        std::string keys;
        std::string text;
    } rows[] = {
        {"2+3*4\r", "20.00"},
        {"30" K_SIN, "0.50"},
        {"1i" K_TAN K_RAD, "0.79"},
        {"255" K_SCI, "2.55e+02"},
        {"1<4", "16.00"},
        {"5/0=", "div: OVERFLOW error"},
    };
    for (const auto& row : rows) {
        reset_calculator();
        type_keys(row.keys);
        EXPECT_EQ(item(ITEM_DISPLAY), row.text) << "typed: " << spelt(row.keys);
    }
}
