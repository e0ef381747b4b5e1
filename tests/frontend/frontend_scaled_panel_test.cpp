// The panel at scale 2 and 3 on a 3840x2160 screen: sizes, faces, hits, outline text read back
// against the same text drawn by the test through Xft, the help text and the digit menu.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"
#include "support/key_points.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/number_format.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"
#include "frontend/scale_choice.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* UHD = "3840x2160x24";
const std::string HELP = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";

// Set on a monochrome screen, where the program's outline text has no anti-aliasing.
bool reference_monochrome = false;

// The test's own outline font for a role, the one the program is to use at that scale, hinted as
// fontconfig hints by default (slightly), whichever configuration is current in this process.
XftFont* reference_font(Display* dpy, int role, int scale) {
    const char* family = role == FONT_BIG ? "DejaVu Sans" : "DejaVu Sans Mono";
    int size = (role == FONT_BIG ? 14 : role == FONT_DISPLAY ? 13 : 10) * scale;
    char name[128];
    std::snprintf(name, sizeof name, "%s:pixelsize=%d:hintstyle=1%s%s", family, size, role == FONT_BIG ? ":bold" : "",
                  reference_monochrome ? ":antialias=false" : "");
    return XftFontOpenName(dpy, DefaultScreen(dpy), name);
}

int reference_width(Display* dpy, XftFont* font, const std::string& text) {
    XGlyphInfo extents{};
    XftTextExtents8(dpy, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

// Whether the window's area (rx, ry, rw, rh) shows exactly `text` drawn by the test in `font` at
// baseline (x, y) in `ink` on `paper` (pixels); `why` gets the first pixel that differs.
bool area_shows_outline_text(Display* dpy, Window window, XftFont* font, int x, int y, const std::string& text,
                             unsigned long ink, Rgb ink_rgb, unsigned long paper, int rx, int ry, int rw, int rh,
                             std::string* why) {
    int screen = DefaultScreen(dpy);
    Pixmap pixmap = XCreatePixmap(dpy, window, static_cast<unsigned>(rx + rw), static_cast<unsigned>(ry + rh),
                                  static_cast<unsigned>(DefaultDepth(dpy, screen)));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, paper);
    XFillRectangle(dpy, pixmap, gc, 0, 0, static_cast<unsigned>(rx + rw), static_cast<unsigned>(ry + rh));
    XftDraw* draw = XftDrawCreate(dpy, pixmap, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
    XftColor colour{};
    colour.pixel = ink;
    colour.color.red = static_cast<unsigned short>(ink_rgb.red * 257);
    colour.color.green = static_cast<unsigned short>(ink_rgb.green * 257);
    colour.color.blue = static_cast<unsigned short>(ink_rgb.blue * 257);
    colour.color.alpha = 0xffff;
    XftDrawString8(draw, &colour, font, x, y, reinterpret_cast<const FcChar8*>(text.data()),
                   static_cast<int>(text.size()));
    XftDrawDestroy(draw);
    XImage* expected = XGetImage(dpy, pixmap, rx, ry, static_cast<unsigned>(rw), static_cast<unsigned>(rh), AllPlanes,
                                 ZPixmap);
    XImage* shown = XGetImage(dpy, window, rx, ry, static_cast<unsigned>(rw), static_cast<unsigned>(rh), AllPlanes,
                              ZPixmap);
    bool same = expected != nullptr && shown != nullptr;
    int inked = 0;
    for (int j = 0; same && j < rh; j++)
        for (int i = 0; same && i < rw; i++) {
            unsigned long want = XGetPixel(expected, i, j), got = XGetPixel(shown, i, j);
            if (want != paper) inked++;
            if (want != got) {
                same = false;
                if (why)
                    *why = "pixel (" + std::to_string(rx + i) + ", " + std::to_string(ry + j) + ") is " +
                           std::to_string(got) + ", the reference " + std::to_string(want);
            }
        }
    if (same && inked == 0 && !text.empty()) {
        same = false;
        if (why) *why = "the reference drew nothing";
    }
    if (expected) XDestroyImage(expected);
    if (shown) XDestroyImage(shown);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    return same;
}

// The number display at a scale, in the monospaced face at 13 N pixels: right-aligned to end at 297 N,
// baseline 15 N, compared from the top of the strip down to the status items.
bool strip_shows(Display* dpy, Window panel, int scale, const std::string& text, unsigned long black,
                 unsigned long white, std::string* why) {
    XftFont* font = reference_font(dpy, FONT_DISPLAY, scale);
    if (font == nullptr) {
        if (why) *why = "no reference font";
        return false;
    }
    int x = 297 * scale - reference_width(dpy, font, text);
    int bottom = 15 * scale + font->descent;
    bool same = area_shows_outline_text(dpy, panel, font, x, 15 * scale, text, black, Rgb{0, 0, 0}, white, 0, 0,
                                        309 * scale, bottom, why);
    XftFontClose(dpy, font);
    return same;
}

::testing::AssertionResult strip_becomes(int scale, const std::string& text) {
    std::string why;
    Display* dpy = test_display();
    if (wait_until([&] {
            app_pump();
            return strip_shows(dpy, frontend.panel_window, scale, text, slot_pixel(PAL_BLACK), slot_pixel(PAL_WHITE),
                               &why);
        }, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the strip does not show \"" << text << "\": " << why << " (display text \""
                                         << calc.display << "\")";
}

std::vector<std::string> program_args(int scale) { return {"-s", std::to_string(scale), "-h", HELP}; }

unsigned window_size(Display* dpy, Drawable drawable, unsigned* height) {
    Window root;
    int x, y;
    unsigned width = 0, border, depth;
    *height = 0;
    XGetGeometry(dpy, drawable, &root, &x, &y, &width, height, &border, &depth);
    return width;
}

class Sizes : public testing::TestWithParam<int> {};

TEST_P(Sizes, WindowsHintsIconAndPointer) {
    const int n = GetParam();
    app_start(program_args(n), UHD);
    Display* dpy = test_display();
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, frontend.panel_window, &size, &supplied));
    EXPECT_EQ(size.width, 309 * n);
    EXPECT_EQ(size.height, 387 * n);
    EXPECT_EQ(size.min_width, 309 * n);
    EXPECT_EQ(size.max_width, 309 * n);
    EXPECT_EQ(size.min_height, 387 * n);
    EXPECT_EQ(size.max_height, 387 * n);
    WindowPosition panel = window_position(dpy, frontend.panel_window);
    EXPECT_EQ(panel.width, 309u * n);
    EXPECT_EQ(panel.height, 387u * n);
    WindowPosition registers = window_position(dpy, frontend.register_window);
    EXPECT_EQ(registers.width, 309u * n);
    EXPECT_EQ(registers.height, 200u * n);
    EXPECT_EQ(registers.x, panel.x + 324 * n);
    EXPECT_EQ(registers.y, panel.y);
    // The icon of WM_HINTS is the picture at N times its size.
    XWMHints* hints = XGetWMHints(dpy, frontend.panel_window);
    ASSERT_NE(hints, nullptr);
    ASSERT_TRUE(hints->flags & IconPixmapHint);
    unsigned icon_height = 0;
    EXPECT_EQ(window_size(dpy, hints->icon_pixmap, &icon_height), 42u * n);
    EXPECT_EQ(icon_height, 64u * n);
    XFree(hints);
    // The help pointer, made when help mode first asks for it: the same question mark, 16 N pixels square.
    ASSERT_NE(help_pointer(), static_cast<Cursor>(None));
    XSync(frontend.connection, False);
    unsigned pointer_height = 0;
    EXPECT_EQ(window_size(dpy, help_cursor_bitmap, &pointer_height), 16u * n);
    EXPECT_EQ(pointer_height, 16u * n);
    EXPECT_EQ(scale_choice.scale, n);
}

INSTANTIATE_TEST_SUITE_P(Scales, Sizes, testing::Values(2, 3));

// The monospaced text keeps its scale-1 width times the scale: a cell of the core fonts is 6 pixels
// wide, so every line still fits where it fitted, the help file's 50 columns among them.
class TextWidths : public testing::TestWithParam<int> {};

TEST_P(TextWidths, MonospacedTextIsItsWidthAtScaleOneTimesTheScale) {
    const int n = GetParam();
    app_start(program_args(n), UHD);
    for (int role : {FONT_SMALL, FONT_NORMAL})
        EXPECT_EQ(text_width(role, "0123456789", 10), 10 * 6 * n) << "role " << role << " at scale " << n;
    std::ifstream help(HELP);
    std::string line, widest;
    while (std::getline(help, line))
        if (line.size() > widest.size()) widest = line;
    int width = text_width(FONT_NORMAL, widest.c_str(), static_cast<int>(widest.size()));
    EXPECT_LE(5 * n + width, 309 * n) << "\"" << widest << "\" is " << width << " pixels wide at scale " << n;
}
INSTANTIATE_TEST_SUITE_P(Scales, TextWidths, testing::Values(2, 3, 4));

// The number display is drawn larger, 13 N pixels, as tall as the core font times the scale; its
// widest texts still fit the strip, with room for the copy highlight's margin on the left.
class DisplayFit : public testing::TestWithParam<int> {};

TEST_P(DisplayFit, WidestDisplayTextsFitTheStrip) {
    const int n = GetParam();
    app_start(program_args(n), UHD);
    // 13/10 of the help text's width, less what hinting rounds off each advance.
    EXPECT_GE(text_width(FONT_DISPLAY, "0123456789", 10), 10 * 6 * n * 125 / 100) << "scale " << n;
    EXPECT_EQ(text_width(FONT_NORMAL, "0123456789", 10), 10 * 6 * n) << "scale " << n;
    // The widest scientific text over every base, from the values of the largest exponents.
    std::string scientific;
    for (int base : {BASE_BIN, BASE_OCT, BASE_DEC, BASE_HEX})
        for (double x : {-1.7976931348623157e308, -2.2250738585072014e-308, -4.9e-324, -1.5e-300}) {
            char text[TEXT_SIZE];
            value_to_text(text, TEXT_SIZE, x, base, NOTATION_SCI, 9);
            if (std::strlen(text) > scientific.size()) scientific = text;
        }
    const std::string binary(32, '1');
    struct Row {
        const char* what;
        std::string text;
    };
    for (const Row& row : {Row{"a 32-digit binary number", binary}, Row{"the widest scientific text", scientific},
                           Row{"32 binary digits and an exponent begun", binary + ". +"}}) {
        const int width = text_width(FONT_DISPLAY, row.text.c_str(), static_cast<int>(row.text.size()));
        const Point at = display_origin_for_width(width);
        EXPECT_GE(at.x, 2 * n) << row.what << " \"" << row.text << "\" at scale " << n;
        EXPECT_LE(at.x + width, 309 * n) << row.what << " at scale " << n;
    }
}
INSTANTIATE_TEST_SUITE_P(Scales, DisplayFit, testing::Values(2, 3, 4));

Rgb shown_rgb(int x, int y) { return pixel_rgb(test_display(), panel_pixel(x, y)); }

TEST(ScaledPanel, EveryFaceInItsColourAtItsPlace) {
    const int n = 2;
    app_start(program_args(n), UHD);
    for (int e = 0; e < FACE_ROWS; e++) {
        int r = e / 12, c = (e % 12) / 2;
        bool upper = e % 2 == FACE_UPPER;
        // The first pixels inside the white frame of the fill, clear of the label.
        int x = key_x(c, upper ? 2 : 7) * n + 1, y = key_y(r, upper ? 2 : 28) * n + 1;
        EXPECT_EQ(shown_rgb(x, y), palette_rgb(BUTTONS[e].palette)) << "face " << e << " " << BUTTONS[e].label;
        // Its frame: N pixels of white, with the black outline N pixels wide outside it.
        int frame_x = key_x(c, upper ? 1 : 6) * n, outline_x = frame_x - n;
        EXPECT_EQ(shown_rgb(frame_x, y), palette_rgb(PAL_WHITE)) << "frame of face " << e;
        EXPECT_EQ(shown_rgb(frame_x + n - 1, y), palette_rgb(PAL_WHITE)) << "frame of face " << e;
        EXPECT_EQ(shown_rgb(outline_x, y), palette_rgb(PAL_BLACK)) << "outline of face " << e;
        EXPECT_EQ(shown_rgb(outline_x + n - 1, y), palette_rgb(PAL_BLACK)) << "outline of face " << e;
    }
    // The strip, its rule N pixels thick, and the grey between the keys.
    EXPECT_EQ(shown_rgb(3, 3), palette_rgb(PAL_WHITE));
    EXPECT_EQ(shown_rgb(3, 30 * n - 1), palette_rgb(PAL_WHITE));
    EXPECT_EQ(shown_rgb(3, 30 * n), palette_rgb(PAL_BLACK));
    EXPECT_EQ(shown_rgb(3, 31 * n - 1), palette_rgb(PAL_BLACK));
    EXPECT_EQ(shown_rgb(3, 31 * n), palette_rgb(PAL_GREY));
    EXPECT_EQ(shown_rgb(56 * n, 60 * n), palette_rgb(PAL_GREY));
    EXPECT_EQ(shown_rgb(309 * n - 1, 387 * n - 1), palette_rgb(PAL_GREY));
}

TEST(ScaledPanel, DisplayTextReadsBackAsDrawnByXft) {
    const int n = 2;
    app_start(program_args(n), UHD);
    EXPECT_TRUE(strip_becomes(n, "0.00"));
    // Each step is compared over the whole strip: what the step before showed must be gone.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"355/113=", "3.14"},
        {"12345678901234567890", "123456789012"},
        {"/7=", "17636684144.57"},
        {"5", "5"},
        {"E", "5. +"},
        {"300", "5. +300"},
        {"XX=", "mult: OVERFLOW error"},
        {std::string(1, static_cast<char>(KEY_DEL)), "0.00"},
    };
    for (const auto& [keys, shown] : steps) {
        press_keys(keys);
        EXPECT_TRUE(strip_becomes(n, shown)) << "after " << keys;
    }
}

TEST(ScaledPanel, StatusItemsInTheirScaledPlaces) {
    const int n = 2;
    app_start(program_args(n), UHD);
    press_keys("hi");
    app_pump();
    Display* dpy = test_display();
    XftFont* font = reference_font(dpy, FONT_SMALL, n);
    ASSERT_NE(font, nullptr);
    struct Item {
        int x;
        const char* text;
    };
    const Item items[] = {{10, "DEC"}, {59, "DEG"}, {108, "FIX"}, {157, "HYP "}, {206, "INV "}};
    for (const Item& item : items) {
        std::string why;
        EXPECT_TRUE(area_shows_outline_text(dpy, frontend.panel_window, font, item.x * n, 27 * n, item.text,
                                            slot_pixel(PAL_BLACK), palette_rgb(PAL_BLACK), slot_pixel(PAL_WHITE),
                                            item.x * n, 27 * n - font->ascent, 49 * n, font->ascent + font->descent,
                                            &why))
            << item.text << ": " << why;
    }
    XftFontClose(dpy, font);
}

// A press at a panel position of key (2, 2), upper face e^x and lower face 7, on a display of 0.
struct HitRow {
    const char* where;
    int x, y;
    const char* display;  // what the press leaves on the display
};

TEST(ScaledPanel, HitsInsideAndOutsideScaledBorders) {
    const int n = 2;
    app_start(program_args(n), UHD);
    const int left = key_x(2, 0) * n, top = key_y(2, 0) * n;  // the outline's first pixels
    const int mid_x = left + 22 * n, upper_y = top + 10 * n, lower_y = top + 40 * n;
    const std::string nothing = "0.00";
    const std::vector<HitRow> rows = {
        {"middle of the upper face", mid_x, upper_y, "1.00"},
        {"middle of the lower face", mid_x, lower_y, "7"},
        {"just inside the left outline", left + n, upper_y, "1.00"},
        {"on the left outline", left + n - 1, upper_y, "0.00"},
        {"left of the outline", left - 1, upper_y, "0.00"},
        {"just inside the right outline", left + 44 * n - 1, upper_y, "1.00"},
        {"on the right outline", left + 44 * n, upper_y, "0.00"},
        {"between two keys", left + 46 * n, upper_y, "0.00"},
        {"just inside the top outline", mid_x, top + n, "1.00"},
        {"on the top outline", mid_x, top + n - 1, "0.00"},
        {"last row of the upper half", mid_x, top + 26 * n - 1, "1.00"},
        {"first row of the lower half", mid_x, top + 26 * n, "7"},
        {"just inside the bottom outline", mid_x, top + 52 * n - 1, "7"},
        {"on the bottom outline", mid_x, top + 52 * n, "0.00"},
    };
    for (const HitRow& row : rows) {
        reset_calculator();
        ASSERT_STREQ(calc.display, nothing.c_str());
        click_at(row.x, row.y);
        EXPECT_STREQ(calc.display, row.display) << row.where << " (" << row.x << ", " << row.y << ")";
    }
}

TEST(ScaledPanel, HelpTextAtScale) {
    const int n = 2;
    app_start(program_args(n), UHD);
    press_keys("?");  // the first shows the help of the help key itself
    press_keys("1");
    press_keys("?7");
    Display* dpy = test_display();
    XftFont* font = reference_font(dpy, FONT_NORMAL, n);
    ASSERT_NE(font, nullptr);
    // The lines of the section of 7, 15 N apart from baseline 15 N, on the key's colour.
    const char* lines[] = {"7 - digit seven", "", "Types the digit 7 into the display. A digit"};
    unsigned long paper = slot_pixel(PAL_DEC_DIGIT);
    // Shown at once, and again after an exposure of the whole panel, which leaves help as it was.
    for (const char* when : {"shown", "exposed"}) {
        if (std::string(when) == "exposed") {
            XClearArea(dpy, frontend.panel_window, 0, 0, 0, 0, True);
            app_pump();
            EXPECT_EQ(calc.key_mode, '?');
        }
        for (int i = 0; i < 3; i++) {
            int baseline = (15 + 15 * i) * n;
            std::string why;
            bool shown = wait_until([&] {
                app_pump();
                return area_shows_outline_text(dpy, frontend.panel_window, font, 5 * n, baseline, lines[i],
                                               slot_pixel(PAL_BLACK), palette_rgb(PAL_BLACK), paper, 0,
                                               baseline - 15 * n + font->descent, 309 * n, 15 * n, &why);
            }, 5000);
            EXPECT_TRUE(shown) << when << ", line " << i << ": " << why;
        }
    }
    XftFontClose(dpy, font);
    // Any key leaves the help: the keypad is back.
    press_keys("7");
    EXPECT_EQ(shown_rgb(key_x(2, 7) * n + 1, key_y(2, 28) * n + 1), palette_rgb(PAL_DEC_DIGIT));
}

// An 8-bit PseudoColor screen: the palette comes from the colormap, and the outline text is
// blended from the colours the colormap holds (the test's own Xft does the same).
TEST(ScaledScreens, PseudoColourAtScaleTwo) {
    const int n = 2;
    app_start(program_args(n), "3840x2160x8");
    ASSERT_EQ(DefaultVisual(test_display(), DefaultScreen(test_display()))->c_class, PseudoColor);
    ASSERT_TRUE(frontend.colour_display);
    for (int e : {0, 13, 29, 47, 70}) {
        int r = e / 12, c = (e % 12) / 2;
        bool upper = e % 2 == FACE_UPPER;
        int x = key_x(c, upper ? 2 : 7) * n + 1, y = key_y(r, upper ? 2 : 28) * n + 1;
        EXPECT_EQ(shown_rgb(x, y), palette_rgb(BUTTONS[e].palette)) << "face " << e;
    }
    press_keys("355/113=");
    EXPECT_TRUE(strip_becomes(n, "3.14"));
}

// Monochrome: as in the screens test, the visual is made to offer two entries and the program's
// own set-up runs again; the outline text is then drawn without anti-aliasing, in black and white.
TEST(ScaledScreens, MonochromeAtScaleTwo) {
    const int n = 2;
    app_start(program_args(n), UHD);
    Display* program = frontend.connection;
    DefaultVisual(program, frontend.screen)->map_entries = 2;
    XUnmapWindow(program, frontend.panel_window);
    // The first set-up's GC and font stay reachable, as in the program.
    static GC first_gc = frontend.gc;
    static XFontStruct* first_font = frontend.fonts[FONT_NORMAL];
    (void)first_gc;
    (void)first_font;
    static std::vector<std::string> words = {"ciphrona"};
    static char* argv[] = {words[0].data(), nullptr};
    open_fonts();
    create_windows(1, argv);
    shade_keys_for_base(BASE_DEC);
    start_input();
    select_pointer(POINTER_NORMAL);
    press_keys("355/113=");
    app_pump();
    ASSERT_FALSE(frontend.colour_display);
    const unsigned long white = frontend.white_pixel, black = frontend.black_pixel;
    const int width = 309 * n, height = 387 * n;
    EXPECT_EQ(count_pixels(0, 0, width, height, white) + count_pixels(0, 0, width, height, black), width * height)
        << "a pixel neither black nor white";
    reference_monochrome = true;
    EXPECT_TRUE(strip_becomes(n, "3.14"));
    // Labels: black on the white upper faces, white on the black lower faces.
    EXPECT_GT(count_pixels(12 * n, 42 * n, 40 * n, 22 * n, black), 20);       // EXCH
    EXPECT_GT(count_pixels(17 * n, 68 * n, 30 * n, 17 * n, white), 20);       // CON
}

// ---- The real program, started as a user starts it

const std::string PROGRAM = CIPHRONA_BINARY;

struct RunningProgram {
    XServer server;
    ChildProcess child;
    Display* dpy = nullptr;
    Window panel = None;
};

// Starts a server, sets its RESOURCE_MANAGER (when given) and starts the program with `args` and
// the environment additions on it, then waits until the panel is viewable.
void start_program_with(RunningProgram& p, const std::vector<std::string>& args, const char* resources,
                        const std::vector<std::string>& environment) {
    p.server = start_xserver(UHD);
    p.dpy = XOpenDisplay(p.server.display.c_str());
    ASSERT_NE(p.dpy, nullptr);
    if (resources != nullptr) {
        std::string database = resources;
        XChangeProperty(p.dpy, DefaultRootWindow(p.dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(database.data()), static_cast<int>(database.size()));
        XSync(p.dpy, False);
    }
    std::vector<std::string> all = {"-h", HELP};
    all.insert(all.end(), args.begin(), args.end());
    p.child = spawn_on(p.server, PROGRAM, all, environment);
    bool viewable = wait_until([&] {
        p.panel = find_window_named(p.dpy, "ciphrona");
        XWindowAttributes attributes;
        return p.panel != None && XGetWindowAttributes(p.dpy, p.panel, &attributes) &&
               attributes.map_state == IsViewable;
    });
    ASSERT_TRUE(viewable) << "the panel did not come up";
}

void start_program_on(RunningProgram& p, const std::vector<std::string>& args, const char* resources) {
    start_program_with(p, args, resources, {});
}

std::string stop_program_on(RunningProgram& p) {
    kill(p.child.pid, SIGTERM);
    RunResult r = wait_program(p.child);
    XCloseDisplay(p.dpy);
    stop_xserver(p.server);
    return r.err;
}

::testing::AssertionResult program_strip_becomes(RunningProgram& p, int scale, const std::string& text) {
    std::string why;
    int screen = DefaultScreen(p.dpy);
    if (wait_until([&] {
            return strip_shows(p.dpy, p.panel, scale, text, BlackPixel(p.dpy, screen), WhitePixel(p.dpy, screen), &why);
        }, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the strip does not show \"" << text << "\": " << why;
}

void type_to(RunningProgram& p, const std::string& keys) {
    focus_window(p.dpy, p.panel);
    for (unsigned char c : keys) ASSERT_TRUE(fake_character(p.dpy, c)) << "no key for " << int(c);
    XSync(p.dpy, False);
}

// The outline fonts come from a fontconfig configuration of the program's own: no XML file of the
// system's is parsed and only the DejaVu faces' directory is scanned. A configuration the user names
// (FONTCONFIG_FILE) is honoured instead.
std::vector<std::string> configuration_files() {
    std::vector<std::string> files;
    FcStrList* list = FcConfigGetConfigFiles(nullptr);
    for (FcChar8* file; list != nullptr && (file = FcStrListNext(list)) != nullptr;)
        files.push_back(reinterpret_cast<const char*>(file));
    if (list != nullptr) FcStrListDone(list);
    return files;
}

TEST(ScaledFontConfiguration, OwnConfigurationNamesOnlyTheFacesDirectory) {
    unsetenv("FONTCONFIG_FILE");
    unsetenv("FONTCONFIG_PATH");
    app_start(program_args(2), UHD);
    ASSERT_TRUE(text_is_measured());
    EXPECT_EQ(configuration_files(), std::vector<std::string>{});
    FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->nfont, 0);
    for (int i = 0; i < fonts->nfont; i++) {
        FcChar8* file = nullptr;
        ASSERT_EQ(FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file), FcResultMatch);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file)).rfind("/usr/share/fonts/", 0), 0u) << file;
        EXPECT_NE(std::string(reinterpret_cast<const char*>(file)).find("DejaVu"), std::string::npos) << file;
    }
}

TEST(ScaledFontConfiguration, UsersConfigurationFileHonoured) {
    setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1);
    app_start(program_args(2), UHD);
    ASSERT_TRUE(text_is_measured());
    std::vector<std::string> files = configuration_files();
    EXPECT_NE(std::find(files.begin(), files.end(), "/etc/fonts/fonts.conf"), files.end());
    unsetenv("FONTCONFIG_FILE");
}

// The user's rendering choices in the Xft resources apply: with Xft.antialias off the number is
// drawn in black and white alone (the system's configuration, which turns anti-aliasing on for
// every font, would have overruled the resource).
TEST(ScaledFontConfiguration, XftResourcesApply) {
    struct Row {
        const char* resources;
        bool grey;  // the number's edges are blended
    };
    for (const Row& row : {Row{"Xft.antialias:\t0\n", false}, Row{"Xft.antialias:\t1\n", true}}) {
        RunningProgram p;
        start_program_on(p, {"-s", "2"}, row.resources);
        type_to(p, "88888888");
        XImage* strip = nullptr;
        int greys = 0;
        const unsigned long black = BlackPixel(p.dpy, 0), white = WhitePixel(p.dpy, 0);
        wait_until([&] {
            strip = XGetImage(p.dpy, p.panel, 300, 0, 294, 38, AllPlanes, ZPixmap);
            int blacks = 0;
            greys = 0;
            for (int y = 0; strip != nullptr && y < 38; y++)
                for (int x = 0; x < 294; x++) {
                    unsigned long pixel = XGetPixel(strip, x, y);
                    blacks += pixel == black;
                    greys += pixel != black && pixel != white;
                }
            if (strip != nullptr) XDestroyImage(strip);
            return blacks > 200;
        });
        EXPECT_EQ(greys > 0, row.grey) << row.resources << greys << " grey pixels";
        EXPECT_EQ(stop_program_on(p), "") << row.resources;
    }
}

// Without the DejaVu fonts (fontconfig given a configuration with no font directory), the panel
// says so once and draws with the server's larger bitmap fonts.
TEST(ScaledProgram, FallsBackToLargerCoreFonts) {
    const std::string dir = make_scratch_directory("ciphrona-fonts-");
    write_scratch_file(dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    RunningProgram p;
    start_program_with(p, {"-s", "2"}, nullptr, {"FONTCONFIG_FILE=" + dir + "/fonts.conf", "HOME=" + dir});
    const std::string font = "-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1";
    std::string why;
    // 12 pixels a character, right-aligned to end at 594, baseline 30.
    EXPECT_TRUE(wait_until([&] {
        return area_shows_text(p.dpy, p.panel, font.c_str(), 594 - 4 * 12, 30, "0.00", 0, 0, 618, 36, &why);
    }, 5000)) << why;
    std::string err = stop_program_on(p);
    EXPECT_EQ(err, PROGRAM + ": no font DejaVu Sans Mono; the panel's text is drawn in the server's larger bitmap fonts\n");
}

// A font configuration that is not a regular file (fontconfig would read /dev/zero without end and
// wait on a FIFO for ever): the outline fonts are skipped with the usual one line, and the panel
// comes up in the larger bitmap fonts.
TEST(ScaledProgram, FontConfigurationThatIsNotARegularFile) {
    const std::string dir = make_scratch_directory("ciphrona-fonts-");
    ASSERT_EQ(mkfifo((dir + "/fifo.conf").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/path").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/path/fonts.conf").c_str(), 0600), 0);
    struct Row {
        std::vector<std::string> environment;
        std::string named;  // the file the message names
    };
    const Row rows[] = {
        {{"FONTCONFIG_FILE=/dev/zero"}, "/dev/zero"},
        {{"FONTCONFIG_FILE=" + dir + "/fifo.conf"}, dir + "/fifo.conf"},
        {{"FONTCONFIG_FILE=~/fifo.conf"}, dir + "/fifo.conf"},
        {{"FONTCONFIG_FILE=" + dir}, dir},
        {{"FONTCONFIG_PATH=" + dir + "/none:" + dir + "/path", "FONTCONFIG_FILE"}, dir + "/path/fonts.conf"},
    };
    const std::string font = "-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1";
    for (const Row& row : rows) {
        RunningProgram p;
        std::vector<std::string> environment = row.environment;
        environment.push_back("HOME=" + dir);
        start_program_with(p, {"-s", "2"}, nullptr, environment);
        std::string why;
        EXPECT_TRUE(wait_until([&] {
            return area_shows_text(p.dpy, p.panel, font.c_str(), 594 - 4 * 12, 30, "0.00", 0, 0, 618, 36, &why);
        }, 5000)) << row.named << ": " << why;
        EXPECT_EQ(stop_program_on(p), PROGRAM + ": the font configuration " + row.named +
                                          " is not a regular file; the panel's text is drawn in the server's "
                                          "larger bitmap fonts\n");
    }
}

// Whether the ink (the screen's black) of the window's area (rx, ry, rw, rh) is exactly that of
// `text` drawn by the test in the core font `font_name` at baseline (x, y); `why` gets the first
// pixel that differs.
bool area_ink_is_text(Display* dpy, Window window, const char* font_name, int x, int y, const std::string& text,
                      int rx, int ry, int rw, int rh, std::string* why) {
    XImage *want, *got;
    if (!text_and_window_images(dpy, window, font_name, x, y, text, rx, ry, rw, rh, &want, &got, why)) return false;
    unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    bool same = true;
    int inked = 0;
    for (int j = 0; same && j < rh; j++)
        for (int i = 0; same && i < rw; i++) {
            bool want_ink = XGetPixel(want, i, j) == black, got_ink = XGetPixel(got, i, j) == black;
            if (want_ink) inked++;
            if (want_ink != got_ink) {
                same = false;
                *why = "pixel (" + std::to_string(rx + i) + ", " + std::to_string(ry + j) + ") is " +
                       (got_ink ? "ink" : "no ink") + " on the window";
            }
        }
    if (same && inked == 0) {
        same = false;
        *why = "the reference drew nothing";
    }
    XDestroyImage(want);
    XDestroyImage(got);
    return same;
}

// With the larger bitmap fonts, whose characters are one cell each as at scale 1, a label stands
// where the layout's offsets put it, as at scale 1 times the scale, and is not centred as outline
// text is: EXCH and CON of the first key, in the inside of each face (inside its white edge, and
// above the lower face for the upper one).
TEST(ScaledProgram, BitmapFallbackLabelsAtTheLayoutsOffsets) {
    struct LabelRow {
        const char* what;
        const char* text;
        int x, y;              // baseline origin: the key's corner plus (10 + offset, 40 + label y) times 2
        int rx, ry, rw, rh;    // the area compared
    };
    const LabelRow rows[] = {
        // what                 text    x   y    area
        {"upper face of (0, 0)", "EXCH", 30, 116, 24, 84, 80, 46},
        {"lower face of (0, 0)", "CON ", 38, 160, 34, 136, 60, 34},
    };
    const std::string dir = make_scratch_directory("ciphrona-fonts-");
    write_scratch_file(dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    RunningProgram p;
    start_program_with(p, {"-s", "2"}, nullptr, {"FONTCONFIG_FILE=" + dir + "/fonts.conf", "HOME=" + dir});
    const char* font = "-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1";
    for (const LabelRow& row : rows) {
        std::string why;
        EXPECT_TRUE(wait_until([&] {
            return area_ink_is_text(p.dpy, p.panel, font, row.x, row.y, row.text, row.rx, row.ry, row.rw, row.rh,
                                    &why);
        }, 5000)) << row.what << ": " << why;
    }
    stop_program_on(p);
}

struct AutomaticRow {
    const char* what;
    std::vector<std::string> args;
    const char* resources;
    int width, height;
};

TEST(ScaledProgram, ScaleFromTheDesktopDpiUnlessGiven) {
    const std::vector<AutomaticRow> rows = {
        {"192 dpi", {}, "Xft.dpi:\t192\n", 618, 774},
        {"288 dpi", {}, "Xft.antialias:\t1\nXft.dpi:\t288\n", 927, 1161},
        {"-s 1 over 192 dpi", {"-s", "1"}, "Xft.dpi:\t192\n", 309, 387},
        {"the resource over 192 dpi", {}, "ciphrona.Scale:\t1\nXft.dpi:\t192\n", 309, 387},
        {"no resources", {}, nullptr, 309, 387},
    };
    for (const AutomaticRow& row : rows) {
        RunningProgram p;
        start_program_on(p, row.args, row.resources);
        XSizeHints size{};
        long supplied = 0;
        EXPECT_TRUE(XGetWMNormalHints(p.dpy, p.panel, &size, &supplied)) << row.what;
        EXPECT_EQ(size.min_width, row.width) << row.what;
        EXPECT_EQ(size.max_width, row.width) << row.what;
        EXPECT_EQ(size.min_height, row.height) << row.what;
        EXPECT_EQ(size.max_height, row.height) << row.what;
        WindowPosition panel = window_position(p.dpy, p.panel);
        EXPECT_EQ(panel.width, static_cast<unsigned>(row.width)) << row.what;
        EXPECT_EQ(panel.height, static_cast<unsigned>(row.height)) << row.what;
        EXPECT_EQ(stop_program_on(p), "") << row.what;
    }
}

TEST(ScaledProgram, DigitMenuChosenByPointer) {
    const int n = 2;
    RunningProgram p;
    start_program_on(p, {"-s", "2"}, nullptr);
    ASSERT_TRUE(program_strip_becomes(p, n, "0.00"));
    type_to(p, "7");
    ASSERT_TRUE(program_strip_becomes(p, n, "7"));
    // A right press on the lower face STO, key (1, 0), in the middle of its scaled place.
    int origin_x = 0, origin_y = 0;
    panel_origin(p.dpy, p.panel, &origin_x, &origin_y);
    const int press_x = origin_x + 32 * n, press_y = origin_y + 135 * n;
    XTestFakeMotionEvent(p.dpy, DefaultScreen(p.dpy), press_x, press_y, CurrentTime);
    XTestFakeButtonEvent(p.dpy, 3, True, CurrentTime);
    XSync(p.dpy, False);
    WindowPlace menu;
    ASSERT_TRUE(wait_for_named_window(p.dpy, "ciphrona digits", 5000, &menu));
    // Eleven rows (the title and ten digits), each at least twice as tall as at scale 1 (19 pixels).
    const int row_height = menu.height / 11;
    EXPECT_EQ(menu.height % 11, 0);
    EXPECT_GE(row_height, 2 * 19);
    EXPECT_GE(menu.width, 2 * 60);
    // The title row lies under the pointer, the digits below it.
    ASSERT_LE(menu.y, press_y);
    ASSERT_LT(press_y, menu.y + row_height);
    XTestFakeMotionEvent(p.dpy, DefaultScreen(p.dpy), menu.x + 20 * n, menu.y + 4 * row_height + row_height / 2,
                         CurrentTime);
    XTestFakeButtonEvent(p.dpy, 3, False, CurrentTime);
    XSync(p.dpy, False);
    EXPECT_TRUE(wait_until([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(p.dpy, menu.window, &attributes) && attributes.map_state != IsViewable;
    })) << "the menu stayed up";
    // STO 3 took the 7: clear, recall register 3.
    type_to(p, std::string(1, static_cast<char>(KEY_DEL)) + "r3");
    EXPECT_TRUE(program_strip_becomes(p, n, "7.00"));
    EXPECT_EQ(stop_program_on(p), "");
}

// ---- Windows of the program's destroyed by another client at scale 2

// Whether a window shows text: more than a few pixels of the screen's black, not counting a frame
// `margin` pixels wide at its edges nor the rows above `top`.
bool shows_text(Display* dpy, Window window, unsigned margin = 0, unsigned top = 0) {
    WindowPosition size = window_position(dpy, window);
    top = std::max(top, margin);
    if (size.width <= 2 * margin || size.height <= top + margin) return false;
    XImage* image = XGetImage(dpy, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    int inked = 0;
    for (unsigned y = top; y < size.height - margin; y++)
        for (unsigned x = margin; x < size.width - margin; x++)
            if (XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) == black) inked++;
    XDestroyImage(image);
    return inked > 100;
}

int ignore_error(Display*, XErrorEvent*) { return 0; }

// The program has not ended.
bool still_running(RunningProgram& p) { return waitpid(p.child.pid, nullptr, WNOHANG) == 0; }

// A right press on the lower face STO, key (1, 0), held: the digit menu once it is up.
Window open_digit_menu(RunningProgram& p, int scale) {
    int origin_x = 0, origin_y = 0;
    panel_origin(p.dpy, p.panel, &origin_x, &origin_y);
    XTestFakeMotionEvent(p.dpy, DefaultScreen(p.dpy), origin_x + 32 * scale, origin_y + 135 * scale, CurrentTime);
    XTestFakeButtonEvent(p.dpy, 3, True, CurrentTime);
    XSync(p.dpy, False);
    WindowPlace menu{};
    return wait_for_named_window(p.dpy, "ciphrona digits", 5000, &menu) ? menu.window : None;
}

// Released far below the menu: no digit is chosen, and the release presses STO, which then waits
// for its register; clr ends that.
void release_away(RunningProgram& p) {
    int origin_x = 0, origin_y = 0;
    panel_origin(p.dpy, p.panel, &origin_x, &origin_y);
    XTestFakeMotionEvent(p.dpy, DefaultScreen(p.dpy), origin_x + 32 * 2, origin_y + 380 * 2, CurrentTime);
    XTestFakeButtonEvent(p.dpy, 3, False, CurrentTime);
    XSync(p.dpy, False);
}

// Every register window that MEM makes after another client destroyed the one before shows its
// text, however many came before it, and with the digit menu's window drawn on as well.
TEST(ScaledProgram, RegisterWindowsAfterDestroyedOnesShowTheirText) {
    const int n = 2;
    struct Row {
        const char* what;
        bool menu_first;  // the digit menu was opened once before
    };
    for (const Row& row : {Row{"the register window alone", false}, Row{"after the digit menu", true}}) {
        RunningProgram p;
        start_program_on(p, {"-s", "2"}, nullptr);
        XSetErrorHandler(ignore_error);
        type_to(p, "\x7f" "42s3\x7f");
        ASSERT_TRUE(program_strip_becomes(p, n, "0.00")) << row.what;
        if (row.menu_first) {
            ASSERT_NE(open_digit_menu(p, n), static_cast<Window>(None)) << row.what << ": no digit menu";
            release_away(p);
            type_to(p, "\x7f\x7f");
            ASSERT_TRUE(program_strip_becomes(p, n, "0.00")) << row.what;
        }
        for (int round = 0; round < 4; round++) {
            type_to(p, "M");
            Window registers = None;
            ASSERT_TRUE(wait_until([&] { return (registers = viewable_register_window(p.dpy, n)) != None; }))
                << row.what << ", round " << round << ": MEM shows no register window";
            EXPECT_TRUE(wait_until([&] { return shows_text(p.dpy, registers); }, 5000))
                << row.what << ", round " << round << ": the register window shows no text";
            XDestroyWindow(p.dpy, registers);
            XSync(p.dpy, False);
        }
        type_to(p, "\x7f" "r3");
        EXPECT_TRUE(program_strip_becomes(p, n, "42.00")) << row.what;
        EXPECT_TRUE(still_running(p)) << row.what;
        EXPECT_EQ(stop_program_on(p), "") << row.what;
    }
}

// Every window that draws text open at once: the panel, the register window, the paper tape and
// the digit menu each show their text.
TEST(ScaledProgram, EveryWindowOpenAtOnceShowsItsText) {
    const int n = 2;
    RunningProgram p;
    start_program_on(p, {"-s", "2"}, "ciphrona.tape:\ttrue\n");
    XSetErrorHandler(ignore_error);
    type_to(p, "\x7f" "42s3M");
    ASSERT_TRUE(program_strip_becomes(p, n, "42.00"));
    Window registers = None, tape = None;
    ASSERT_TRUE(wait_until([&] { return (registers = viewable_register_window(p.dpy, n)) != None; }));
    EXPECT_TRUE(wait_until([&] { return shows_text(p.dpy, registers); }, 5000)) << "the register window";
    ASSERT_TRUE(wait_until([&] { return (tape = find_window_named(p.dpy, "ciphrona tape")) != None; }));
    EXPECT_TRUE(wait_until([&] { return shows_text(p.dpy, tape); }, 5000)) << "the tape";
    const Window menu = open_digit_menu(p, n);
    ASSERT_NE(menu, static_cast<Window>(None)) << "no digit menu";
    // The entries, below the title row and its line, inside the frame: without text they are white.
    const unsigned entries_top = window_position(p.dpy, menu).height / 11 + 3 * n;
    EXPECT_TRUE(wait_until([&] { return shows_text(p.dpy, menu, 3 * n, entries_top); }, 5000)) << "the digit menu";
    release_away(p);
    type_to(p, "\x7f\x7f");
    EXPECT_TRUE(program_strip_becomes(p, n, "0.00"));
    EXPECT_EQ(stop_program_on(p), "");
}

// Drawing that was queued for a window while another client destroyed it (the program stopped
// meanwhile, so that the destruction overtakes it): the register window repainted by a store, the
// digit menu highlighted under the moving pointer. The errors about the window's picture are passed
// over; the program goes on and keeps its registers.
TEST(ScaledProgram, DrawingQueuedForADestroyedWindow) {
    const int n = 2;
    struct Row {
        const char* what;
        std::function<Window(RunningProgram&)> open;  // shows the window, which is then destroyed
        std::function<void(RunningProgram&, Window)> queue;  // drawing for it, typed while stopped
        std::function<void(RunningProgram&)> after;   // ends what is still open
    };
    const Row rows[] = {
        {"the register window repainted by a store",
         [](RunningProgram& p) {
             type_to(p, "M");
             Window registers = None;
             wait_until([&] {
                 return (registers = viewable_register_window(p.dpy, 2)) != None && shows_text(p.dpy, registers);
             });
             return registers;
         },
         [](RunningProgram& p, Window) { type_to(p, "9s5"); }, [](RunningProgram&) {}},
        {"the digit menu under the moving pointer", [](RunningProgram& p) { return open_digit_menu(p, 2); },
         [](RunningProgram& p, Window menu) {
             WindowPosition place = window_position(p.dpy, menu);
             for (int i = 0; i < 40; i++)
                 XTestFakeMotionEvent(p.dpy, DefaultScreen(p.dpy), place.x + 10 * 2,
                                      place.y + static_cast<int>(place.height) * (i % 11) / 11 + 5, CurrentTime);
             XSync(p.dpy, False);
         },
         [](RunningProgram& p) {
             release_away(p);
             type_to(p, "\x7f\x7f");
         }},
    };
    for (const Row& row : rows) {
        RunningProgram p;
        start_program_on(p, {"-s", "2"}, nullptr);
        XSetErrorHandler(ignore_error);
        type_to(p, "\x7f" "42s3\x7f");
        ASSERT_TRUE(program_strip_becomes(p, n, "0.00")) << row.what;
        Window window = row.open(p);
        ASSERT_NE(window, static_cast<Window>(None)) << row.what << ": the window did not come up";
        ASSERT_EQ(kill(p.child.pid, SIGSTOP), 0);
        row.queue(p, window);
        XDestroyWindow(p.dpy, window);
        XSync(p.dpy, False);
        ASSERT_EQ(kill(p.child.pid, SIGCONT), 0);
        row.after(p);
        type_to(p, "\x7f" "r3");
        EXPECT_TRUE(program_strip_becomes(p, n, "42.00")) << row.what;
        EXPECT_TRUE(still_running(p)) << row.what;
        EXPECT_EQ(stop_program_on(p), "") << row.what;
    }
}

}  // namespace
