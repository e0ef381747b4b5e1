// Palette pixels on screens whose pixels are made of the colour's channels: the rule that works
// them out, and the pixels the program draws against those the server allocates.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "frontend/colour_rule.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"

#include <X11/Xutil.h>

#include <ostream>
#include <string>

namespace {

TEST(ColourRule, ChannelPixels) {
    struct Row {
        unsigned value;
        unsigned long mask;
        int bits_per_rgb;
        unsigned long pixel;
    };
    const Row rows[] = {
        // 8-bit channels take the value's top byte.
        {0x0000, 0xff0000, 8, 0x000000},
        {0x8000, 0xff0000, 8, 0x800000},
        {0xffff, 0xff0000, 8, 0xff0000},
        // 5 bits: levels 0 and 1 are 0x0000 and 0x0808; halfway, 0x0404, is a tie and takes the lower.
        {0x0404, 0x1f, 8, 0},
        {0x04ff, 0x1f, 8, 0},  // the byte below the 8 significant bits counts for nothing
        {0x0500, 0x1f, 8, 1},  // nearer level 1, where the top 5 bits say 0
        {0x0c0c, 0x1f, 8, 1},  // the tie between levels 1 and 2
        {0x0500, 0xf800, 8, 0x0800},
        // 6 bits: 0x0300 is nearer level 1 (0x0404) than level 0.
        {0x0300, 0x07e0, 8, 0x0020},
        // Fewer significant bits than the mask: 6 bits of 0x8000 repeated are 0x8208, nearest 0x82.
        {0x8000, 0xff, 6, 0x82},
        {0x7fff, 0x1f, 1, 0},
        {0x8000, 0x1f, 1, 0x1f},
        // All 16 bits significant: the nearest level of the full value.
        {0x8080, 0xff, 16, 0x80},
        {0x8081, 0xff, 16, 0x80},
        {0x7f80, 0xff, 16, 0x7f},
        {0x1234, 0, 8, 0},  // no channel
    };
    for (const Row& row : rows)
        EXPECT_EQ(channel_pixel(row.value, row.mask, row.bits_per_rgb), row.pixel)
            << std::hex << "value 0x" << row.value << ", mask 0x" << row.mask << std::dec << ", " << row.bits_per_rgb
            << " bits";
    // Orange at depth 16: green 0x8000 is level 32 of 63 (0x82 0x82), where the top bits give 0x3f0 / 2.
    EXPECT_EQ(rule_pixel(0xff00, 0x8000, 0, 0xf800, 0x07e0, 0x001f, 8), 0xfc00UL);
}

struct Screen {
    const char* name;
    const char* screen;  // Xvfb's screen and any further server options
    int scale;
    int visual_class;
};

void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }

class PaletteOnScreen : public testing::TestWithParam<Screen> {};

// Every slot's pixel is the one the server allocates for the same colour, and the panel draws in it.
TEST_P(PaletteOnScreen, PixelsAreTheServersOwn) {
    const Screen& s = GetParam();
    app_start({"-s", std::to_string(s.scale)}, s.screen);
    Display* dpy = test_display();
    ASSERT_EQ(DefaultVisual(dpy, DefaultScreen(dpy))->c_class, s.visual_class);
    EXPECT_TRUE(frontend.colour_display);
    EXPECT_EQ(palette_allocated, PALETTE_SIZE);
    Colormap colormap = DefaultColormap(dpy, DefaultScreen(dpy));
    unsigned long server_pixels[PALETTE_SIZE];
    for (int slot = 0; slot < PALETTE_SIZE; slot++) {
        XColor colour = palette_colour(slot);
        ASSERT_TRUE(XAllocColor(dpy, colormap, &colour)) << "slot " << slot;
        server_pixels[slot] = colour.pixel;
        EXPECT_EQ(frontend.palette_pixels[slot], colour.pixel) << "slot " << slot;
    }
    struct Spot {
        const char* what;
        int x, y, slot;
    };
    const Spot spots[] = {
        {"EXCH", 13, 43, 6}, {"CON", 46, 68, 5}, {"7", 2 * 49 + 46, 2 * 57 + 68, 9}, {"panel", 56, 60, 10},
        {"strip", 3, 3, 0},  {"rule", 150, 30, 13},
    };
    const int n = s.scale;
    for (const Spot& spot : spots)
        EXPECT_EQ(panel_pixel(spot.x * n + n / 2, spot.y * n + n / 2), server_pixels[spot.slot]) << spot.what;
}

INSTANTIATE_TEST_SUITE_P(Colours, PaletteOnScreen,
                         testing::Values(Screen{"TrueColor24", "1024x768x24", 1, TrueColor},
                                         Screen{"TrueColor16", "1024x768x16", 1, TrueColor},
                                         Screen{"TrueColor15", "1024x768x15", 1, TrueColor},
                                         Screen{"TrueColor24AtScaleTwo", "1024x768x24", 2, TrueColor},
                                         Screen{"TrueColor16AtScaleTwo", "1024x768x16", 2, TrueColor},
                                         Screen{"TrueColor15AtScaleTwo", "1024x768x15", 2, TrueColor},
                                         // Allocated cells, not channel levels: still asked of the server.
                                         Screen{"DirectColor24", "1024x768x24 -cc 5", 1, DirectColor}),
                         [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
