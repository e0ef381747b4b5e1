// The palette and the drawing on other screens: 8-bit PseudoColor, a colormap that runs short, monochrome.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"
#include "support/key_points.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"
#include "frontend/event_loop.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <string>
#include <vector>

namespace {

}  // namespace

TEST(Screens, EightBitPseudoColour) {
    app_start({}, "800x600x8");
    Display* dpy = test_display();
    EXPECT_EQ(DefaultVisual(dpy, DefaultScreen(dpy))->c_class, PseudoColor);
    EXPECT_EQ(frontend.depth, 8);
    EXPECT_TRUE(frontend.colour_display);
    EXPECT_EQ(palette_allocated, 16);
    for (int slot = 0; slot < PALETTE_SIZE; slot++)
        EXPECT_EQ(pixel_rgb(dpy, frontend.palette_pixels[slot]), palette_rgb(slot)) << "slot " << slot;
    struct Row {
        const char* what;
        int x, y, slot;
    };
    const Row rows[] = {
        {"EXCH", 13, 43, 6}, {"CON", 46, 68, 5}, {"7", key_x(2, 36), key_y(2, 28), 9}, {"panel", 56, 60, 10},
        {"strip", 3, 3, 0},  {"rule", 150, 30, 13},
    };
    for (const Row& row : rows) EXPECT_EQ(panel_rgb(row.x, row.y), palette_rgb(row.slot)) << row.what;
    // The icon keeps one byte per pixel, each byte the pixel of its slot.
    XImage* icon = XGetImage(dpy, frontend.icon_pixmap, 0, 0, 42, 64, AllPlanes, ZPixmap);
    ASSERT_NE(icon, nullptr);
    int wrong = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 42; x++)
            if (XGetPixel(icon, x, y) != frontend.palette_pixels[ICON_PIXELS[y][x ^ 1]]) wrong++;
    XDestroyImage(icon);
    EXPECT_EQ(wrong, 0);
}

TEST(Screens, AFailedColourMovesTheLaterOnesDown) {
    // Another client holds every colour of the palette but orange (slot 2) read-only and every free cell
    // read-write, so that the program can share all colours but orange (which is not among the colours
    // the server keeps in its default colormap from the start).
    app_start_with({}, "800x600x8", [](Display* dpy) {
        Colormap colormap = DefaultColormap(dpy, DefaultScreen(dpy));
        for (int slot = 0; slot < PALETTE_SIZE; slot++) {
            if (slot == 2) continue;
            XColor colour = palette_colour(slot);
            ASSERT_TRUE(XAllocColor(dpy, colormap, &colour)) << "slot " << slot;
        }
        unsigned long pixel;
        for (int i = 0; i < 256 && XAllocColorCells(dpy, colormap, False, nullptr, 0, &pixel, 1); i++) {
        }
        XSync(dpy, False);
    });
    Display* dpy = test_display();
    EXPECT_TRUE(frontend.colour_display);
    EXPECT_EQ(palette_allocated, 15);
    for (int position = 0; position < 15; position++) {
        int slot = position < 2 ? position : position + 1;
        EXPECT_EQ(pixel_rgb(dpy, frontend.palette_pixels[position]), palette_rgb(slot)) << "position " << position;
    }
    EXPECT_EQ(frontend.palette_pixels[15], frontend.black_pixel);
    // Slots keep their numbers: the panel's grey (slot 10) now draws in the colour of slot 11.
    EXPECT_EQ(panel_rgb(56, 60), palette_rgb(11));
}

// Monochrome: the default visual offers two colormap entries. Xvfb has no one-bit screen, so the
// windows are made again, by the program's own set-up, after the visual is made to say so.
TEST(Screens, MonochromeDrawing) {
    app_start();
    Display* program = frontend.connection;
    Visual* visual = DefaultVisual(program, frontend.screen);
    visual->map_entries = 2;
    XUnmapWindow(program, frontend.panel_window);
    static GC first_gc = frontend.gc;  // the first set-up's GC stays reachable, as in the program
    (void)first_gc;
    static std::vector<std::string> words = {"ciphrona"};
    static char* argv[] = {words[0].data(), nullptr};
    create_windows(1, argv);
    shade_keys_for_base(BASE_DEC);
    start_input();
    select_pointer(POINTER_NORMAL);
    app_pump();
    EXPECT_FALSE(frontend.colour_display);
    EXPECT_EQ(palette_allocated, 0);

    const unsigned long white = frontend.white_pixel, black = frontend.black_pixel;
    // Only black and white anywhere on the panel.
    int total = PANEL_WIDTH * PANEL_HEIGHT;
    EXPECT_EQ(count_pixels(0, 0, PANEL_WIDTH, PANEL_HEIGHT, white) + count_pixels(0, 0, PANEL_WIDTH, PANEL_HEIGHT, black),
              total);
    struct Row {
        const char* what;
        int x, y;
        bool white;
    };
    const Row rows[] = {
        {"strip", 3, 3, true},          {"rule", 150, 30, false},     {"gap", 56, 60, true},
        {"upper face", 13, 43, true},   {"lower face", 46, 68, false}, {"outline", 10, 60, false},
        {"7 lower", key_x(2, 36), key_y(2, 28), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(panel_pixel(row.x, row.y), row.white ? white : black) << row.what;
    // Labels: black on the white upper faces, white on the black lower faces; none on a grey digit.
    EXPECT_GT(count_pixels(12, 42, 40, 22, black), 10);                        // EXCH
    EXPECT_GT(count_pixels(17, 68, 30, 17, white), 10);                        // CON
    EXPECT_GT(count_pixels(key_x(2, 7), key_y(2, 28), 30, 17, white), 10);      // 7
    EXPECT_EQ(count_pixels(key_x(2, 7), key_y(1, 28), 30, 17, white), 0);       // a, not a decimal digit
    // The pressed look: an upper face's box turns black with a white label, a lower face's white.
    struct Press {
        const char* what;
        int x, y, box_x, box_y;
        unsigned long held, normal;
    };
    const Press presses[] = {
        {"EXCH", 30, 50, 17, 46, black, white},
        {"CON", 30, 80, 17, 68, white, black},
    };
    for (const Press& press : presses) {
        move_pointer(press.x, press.y);
        button_event(1, true);
        EXPECT_EQ(panel_pixel(press.box_x, press.box_y), press.held) << press.what;
        EXPECT_GT(count_pixels(17, press.box_y, 30, 17, press.held == black ? white : black), 10) << press.what;
        button_event(1, false);
        EXPECT_EQ(panel_pixel(press.box_x, press.box_y), press.normal) << press.what;
        calc.pending_key = 0;
    }
    // The icon comes from ICON_BITS: a set bit is black.
    XWMHints* hints = XGetWMHints(test_display(), frontend.panel_window);
    ASSERT_NE(hints, nullptr);
    XImage* icon = XGetImage(test_display(), hints->icon_pixmap, 0, 0, 64, 64, AllPlanes, ZPixmap);
    XFree(hints);
    ASSERT_NE(icon, nullptr);
    int wrong = 0, set = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool bit = ICON_BITS[y * 4 + x / 16] & (0x8000 >> (x % 16));
            set += bit;
            if (XGetPixel(icon, x, y) != (bit ? black : white)) wrong++;
        }
    XDestroyImage(icon);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(set, 300);  // a picture, not an empty square
}
