// What the user reads: the display strip's pixels against the expected text drawn by the test itself.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/panel_drawing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

namespace {

constexpr int STRIP_WIDTH = 309;
constexpr int DISPLAY_BAND = 18;  // the number's glyphs lie above the small items' line

// The expected look of one band of the strip: white, with `text` in black in `font` at (x, baseline).
XImage* expected_band(const char* font_name, int x, int baseline, const char* text, int top, int height) {
    Display* dpy = test_display();
    const int screen = DefaultScreen(dpy);
    Pixmap pixmap = XCreatePixmap(dpy, RootWindow(dpy, screen), STRIP_WIDTH, static_cast<unsigned>(height),
                                  static_cast<unsigned>(DefaultDepth(dpy, screen)));
    XFontStruct* font = XLoadQueryFont(dpy, font_name);
    EXPECT_NE(font, nullptr) << font_name;
    XGCValues values{};
    values.foreground = slot_pixel(PAL_WHITE);
    GC gc = XCreateGC(dpy, pixmap, GCForeground, &values);
    XFillRectangle(dpy, pixmap, gc, 0, 0, STRIP_WIDTH, static_cast<unsigned>(height));
    XSetForeground(dpy, gc, slot_pixel(PAL_BLACK));
    if (font != nullptr) XSetFont(dpy, gc, font->fid);
    XDrawString(dpy, pixmap, gc, x, baseline - top, text, static_cast<int>(std::strlen(text)));
    XImage* image = XGetImage(dpy, pixmap, 0, 0, STRIP_WIDTH, static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    if (font != nullptr) XFreeFont(dpy, font);
    return image;
}

// Number of pixels in the band [top, top + height) x [left, right) where the panel differs.
int band_differences(XImage* expected, int top, int left, int right) {
    int differences = 0;
    for (int attempt = 0; attempt < 50; attempt++) {
        app_pump();
        XImage* panel = grab_panel();
        differences = 0;
        for (int y = 0; y < expected->height; y++)
            for (int x = left; x < right; x++)
                if (XGetPixel(panel, x, top + y) != XGetPixel(expected, x, y)) differences++;
        XDestroyImage(panel);
        if (differences == 0) break;
    }
    return differences;
}

int display_differences(const char* text) {
    const int x = (32 - static_cast<int>(std::strlen(text))) * 6 + 105;
    XImage* expected = expected_band("fixed", x, 15, text, 0, DISPLAY_BAND);
    int differences = band_differences(expected, 0, 0, STRIP_WIDTH);
    XDestroyImage(expected);
    return differences;
}

struct ScreenRow {
    std::string keys;  // typed as real key presses
    const char* expected;
};

}  // namespace

TEST(NumbersScreen, TypedNumbersAndResultsOnTheDisplay) {
    app_start();
    move_pointer(150, 15);  // keys go to the window under the pointer
    const ScreenRow rows[] = {
        {"", "0.00"},
        {"12.5", "12.5"},
        {"7+3=", "10.00"},
        {"1.005=", "1.00"},
        {"E3C", "1.00e-03"},
        {"5E", "5. +"},
        {"255H", "ff.00"},
        {"Hff" + std::string(1, static_cast<char>(CTRL_N)), "f.f0e+01"},
        {"B101.1", "101.1"},
        {"5.5B", "101.10"},
        {"B5.5", "."},
        {"2/3=", "0.67"},
        {"0.0999999999=", "10.00e-02"},
    };
    for (const ScreenRow& row : rows) {
        reset_calculator();
        type_keys(row.keys);
        ASSERT_STREQ(calc.display, row.expected) << "keys: " << row.keys;
        EXPECT_EQ(display_differences(row.expected), 0) << "keys: " << row.keys;
    }
}

TEST(NumbersScreen, ErrorShowsOnTheDisplayWithClr) {
    app_start();
    move_pointer(150, 15);  // keys go to the window under the pointer
    type_keys("E400=");
    ASSERT_STREQ(calc.display, "Error");
    EXPECT_NE(calc.error, 0);
    EXPECT_EQ(display_differences("Error"), 0);
    // "CLR" in the operation item, in the small font at (255, 27).
    XImage* expected = expected_band("6x10", 255, 27, "CLR", DISPLAY_BAND, 30 - DISPLAY_BAND);
    EXPECT_EQ(band_differences(expected, DISPLAY_BAND, 250, STRIP_WIDTH), 0);
    XDestroyImage(expected);
    type_keys("5");
    EXPECT_STREQ(calc.display, "Error");
    EXPECT_EQ(display_differences("Error"), 0);
}
