// Where the windows are placed: the given position held to the 16-bit coordinates, counted from the
// right or bottom edge, the register window beside the panel and the tape below it, with and without
// a frame. Pure geometry: no X server.
#include <gtest/gtest.h>

#include "frontend/layout.h"

#include <string>

namespace {

// The scale for one row, back to 1 after it.
struct AtScale {
    explicit AtScale(int scale) { panel_scale = scale; }
    ~AtScale() { panel_scale = 1; }
};

struct PlacementRow {
    const char* geometry;  // as -g takes it
    int scale;
    int screen_width, screen_height;
    Point panel, registers;
    bool user_position;
};

TEST(LayoutPlacement, WindowsFromTheGivenPosition) {
    // At scale 1 the panel is 309 x 387 and the register window 309 x 200, both with borders of 2,
    // the register window 324 right of the panel. Across, the panel is held so that the register
    // window fits too: 32767 - 324 - 309 - 4 = 32130; down, 32767 - 387 - 4 = 32376.
    const PlacementRow rows[] = {
        // geometry                 scale screen      panel             registers         user
        {"",                        1,    1920, 1080, {0, 0},           {324, 0},         false},
        {"300x200",                 1,    1920, 1080, {0, 0},           {324, 0},         false},
        {"+10+20",                  1,    1920, 1080, {10, 20},         {334, 20},        true},
        {"300x200+10+20",           1,    1920, 1080, {10, 20},         {334, 20},        true},
        {"-0-0",                    1,    1920, 1080, {1611, 693},      {1935, 693},      true},
        {"-10+5",                   1,    1920, 1080, {1601, 5},        {1925, 5},        true},
        {"+5-10",                   1,    1920, 1080, {5, 683},         {329, 683},       true},
        {"+-50+-60",                1,    1920, 1080, {-50, -60},       {274, -60},       true},
        {"+70000-70000",            1,    1920, 1080, {32130, -32768},  {32454, -32768},  true},
        {"+32130+32376",            1,    1920, 1080, {32130, 32376},   {32454, 32376},   true},
        {"+32131+32377",            1,    1920, 1080, {32130, 32376},   {32454, 32376},   true},
        {"-+2147483647-+2147483647", 1,   1920, 1080, {-32768, -32768}, {-32444, -32768}, true},
        {"--2147483647--2147483647", 1,   1920, 1080, {32130, 32376},   {32454, 32376},   true},
        {"",                        2,    3840, 2160, {0, 0},           {648, 0},         false},
        {"-0-0",                    2,    3840, 2160, {3222, 1386},     {3870, 1386},     true},
        {"+70000+70000",            2,    3840, 2160, {31493, 31985},   {32141, 31985},   true},
        {"+100+50",                 4,    3840, 2160, {100, 50},        {1396, 50},       true},
    };
    for (const PlacementRow& row : rows) {
        AtScale scale(row.scale);
        WindowPlaces places = place_windows(read_position(row.geometry), row.screen_width, row.screen_height);
        const std::string what = std::string("\"") + row.geometry + "\" at scale " + std::to_string(row.scale);
        EXPECT_EQ(places.panel.x, row.panel.x) << what;
        EXPECT_EQ(places.panel.y, row.panel.y) << what;
        EXPECT_EQ(places.registers.x, row.registers.x) << what;
        EXPECT_EQ(places.registers.y, row.registers.y) << what;
        EXPECT_EQ(places.user_position, row.user_position) << what;
    }
}

struct BesideRow {
    const char* what;
    int scale;
    FramedPanel panel;  // inside x, inside y, width, border, frame left, right, top
    Point registers;
};

TEST(LayoutPlacement, RegisterWindowBesideTheFramedPanel) {
    // The gap right of the panel's outer edge is the one between the unframed windows: at scale 1,
    // 324 - 309 - 4 = 11. The register window is held within the 16-bit coordinates: across up to
    // 32767 - 309 - 4 = 32454, down up to 32767 - 200 - 4 = 32563.
    const BesideRow rows[] = {
        // what                      scale  panel                                   registers
        {"unframed at 0, 0",             1, {2, 2, 309, 2, 0, 0, 0},                {324, 0}},
        {"framed, no border of its own", 1, {105, 130, 309, 0, 1, 1, 25},           {426, 105}},
        {"framed, with its border",      1, {50, 60, 309, 2, 4, 4, 20},             {376, 38}},
        {"a wider frame on the right",   1, {50, 60, 309, 2, 4, 40, 20},            {412, 38}},
        {"left of the screen",           1, {-400, 10, 309, 2, 0, 0, 0},            {-78, 8}},
        {"far right",                    1, {32760, 10, 309, 2, 0, 0, 0},           {32454, 8}},
        {"far above",                    1, {10, -40000, 309, 2, 0, 0, 0},          {332, -32768}},
        {"far below",                    1, {10, 40000, 309, 2, 0, 0, 0},           {332, 32563}},
        {"the largest believed frame",   1, {1000, 1000, 309, 2, 1000, 1000, 1000}, {2322, -2}},
        {"scale 3, unframed at 0, 0",    3, {6, 6, 927, 6, 0, 0, 0},                {972, 0}},
        {"scale 3, framed",              3, {100, 200, 927, 0, 3, 3, 60},           {1063, 140}},
    };
    for (const BesideRow& row : rows) {
        AtScale scale(row.scale);
        Point at = register_window_beside(row.panel);
        EXPECT_EQ(at.x, row.registers.x) << row.what;
        EXPECT_EQ(at.y, row.registers.y) << row.what;
    }
}

struct BelowRow {
    const char* what;
    int scale;
    FramedPanel panel;  // inside x, inside y, width, border, frame left, right, top
    long frame_bottom;
    Point tape;
};

TEST(LayoutPlacement, TapeWindowBelowTheFramedPanel) {
    // At scale 1 the tape's left edge is the frame's, its top 15 below the frame's bottom edge: the
    // panel is 387 high inside its border. It is held within the 16-bit coordinates: across up to
    // 32767 - 309 - 4 = 32454, down up to 32767 - 200 - 4 = 32563.
    const BelowRow rows[] = {
        // what                      scale  panel                                   bottom  tape
        {"unframed at 0, 0",             1, {2, 2, 309, 2, 0, 0, 0},                0,      {0, 406}},
        {"framed, no border of its own", 1, {105, 130, 309, 0, 1, 1, 25},           1,      {104, 533}},
        {"framed, with its border",      1, {50, 60, 309, 2, 4, 4, 20},             4,      {44, 468}},
        {"a deeper frame at the bottom", 1, {50, 60, 309, 2, 4, 4, 20},             30,     {44, 494}},
        {"left of the screen",           1, {-400, 10, 309, 2, 0, 0, 0},            0,      {-402, 414}},
        {"far right",                    1, {32760, 10, 309, 2, 0, 0, 0},           0,      {32454, 414}},
        {"far left",                     1, {-40000, 10, 309, 2, 0, 0, 0},          0,      {-32768, 414}},
        {"far above",                    1, {10, -40000, 309, 2, 0, 0, 0},          0,      {8, -32768}},
        {"far below",                    1, {10, 40000, 309, 2, 0, 0, 0},           0,      {8, 32563}},
        {"the largest believed frame",   1, {1000, 1000, 309, 2, 1000, 1000, 1000}, 1000,   {-2, 2404}},
        {"scale 2, unframed at 0, 0",    2, {4, 4, 618, 4, 0, 0, 0},                0,      {0, 812}},
        {"scale 2, far below",           2, {4, 40000, 618, 4, 0, 0, 0},            0,      {0, 32359}},
        {"scale 3, framed",              3, {100, 200, 927, 0, 3, 3, 60},           3,      {97, 1409}},
    };
    for (const BelowRow& row : rows) {
        AtScale scale(row.scale);
        Point at = tape_window_below(row.panel, row.frame_bottom);
        EXPECT_EQ(at.x, row.tape.x) << row.what;
        EXPECT_EQ(at.y, row.tape.y) << row.what;
    }
}

}  // namespace
