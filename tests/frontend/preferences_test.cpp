// The preferences read from X resources: the decimal separator, the dark palette and its contrast, the
// window manager's placement, keeping above, Ctrl+C, Caps Lock, digit groups and the full-precision copy.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/external_app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/window_props.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/key_processing.h"
#include "frontend/digit_groups.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"
#include "frontend/paste_filter.h"
#include "frontend/preferences.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TIMEOUT_MS = 5000;

// Starts the program with a RESOURCE_MANAGER holding `resources`, as xrdb leaves it.
// The pointer rests on the keypad, so that typed keys reach the panel.
void start_with(const std::string& resources, const std::vector<std::string>& args = {},
                const char* screen = "800x600x24") {
    app_start_with(args, screen, [&](Display* dpy) {
        XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(dpy, False);
    });
    move_pointer(150, 200);
}

// A key typed through XTEST with modifiers held, the pointer on the keypad.
void key_with(const std::vector<KeySym>& held, KeySym keysym) {
    Display* dpy = test_display();
    move_pointer(150, 200);
    for (KeySym m : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, m), True, CurrentTime);
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *m), False, CurrentTime);
    XSync(dpy, False);
    app_pump();
}

// The text the program gives for PRIMARY, asked as another client asks; empty without an answer.
std::string copied_text() {
    Display* dpy = test_display();
    Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(dpy, "PREFERENCES_TEST", False);
    XConvertSelection(dpy, XA_PRIMARY, XA_STRING, property, window, CurrentTime);
    XSync(dpy, False);
    XEvent event;
    bool got = false;
    for (int i = 0; i < 50 && !got; i++) {
        app_pump();
        got = XCheckTypedWindowEvent(dpy, window, SelectionNotify, &event);
    }
    std::string text;
    if (got && event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, window, property, 0, 256, True, AnyPropertyType, &type, &format, &items, &after,
                           &data);
        if (data != nullptr) {
            text.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
    }
    XDestroyWindow(dpy, window);
    return text;
}

// ---- Contrast, as WCAG defines it, of colours read back from the drawn pixels ----

double linear(int c) {
    double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(const Rgb& c) { return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue); }
double contrast(const Rgb& a, const Rgb& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A region's background (its most frequent pixel) against its ink (the pixel that stands out most): the
// ink of anti-aliased text is its full colour somewhere, its edges only blend towards the background.
struct RegionContrast {
    bool has_ink;
    double ratio;
};
// The same for a region read on connection `dpy`, which may be another thread's.
RegionContrast region_contrast_on(Display* dpy, Window window, Rect r) {
    XImage* image = XGetImage(dpy, window, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return {false, 0};
    std::map<unsigned long, int> counts;
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) counts[XGetPixel(image, x, y)]++;
    XDestroyImage(image);
    unsigned long background = counts.begin()->first;
    for (const auto& [pixel, count] : counts)
        if (count > counts[background]) background = pixel;
    Rgb back = pixel_rgb(dpy, background);
    double best = 1;
    for (const auto& [pixel, count] : counts) best = std::max(best, contrast(back, pixel_rgb(dpy, pixel)));
    return {counts.size() > 1, best};
}
RegionContrast region_contrast(Window window, Rect r) {
    XSync(frontend.connection, False);
    return region_contrast_on(test_display(), window, r);
}

constexpr double AA_CONTRAST = 4.5;

// The part of a face its label lies on: the lower face whole, the upper face above the lower one.
Rect label_region(int key_row, int column, int face) {
    Rect fill = face_fill(key_row, column, face);
    if (face == FACE_LOWER) return fill;
    Rect lower = face_frame(key_row, column, FACE_LOWER);
    return {fill.x, fill.y, fill.width, lower.y - fill.y};
}

class DarkPalette : public testing::TestWithParam<int> {};

// Every text the dark palette draws, from the pixels: each face of every key in HEX (every digit then
// has its colour and label), normal and pressed, each status item, the register window and a help text.
TEST_P(DarkPalette, EveryTextHasAAContrast) {
    const int scale = GetParam();
    start_with("ciphrona.palette:\tdark\n",
               {"-s", std::to_string(scale), "-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"}, "1400x1700x24");
    // The help text of 7, as "?" then 7 show it.
    calc.key_mode = '?';
    calc.current_key = '7';
    show_help();
    RegionContrast help = region_contrast(frontend.panel_window, {0, 0, panel_width(), panel_height()});
    EXPECT_TRUE(help.has_ink);
    EXPECT_GE(help.ratio, AA_CONTRAST) << "help text";
    calc.key_mode = '=';
    redraw_panel();
    press_keys("H+");
    calc.inv = calc.hyp = 1;  // so that their items show
    redraw_panel();
    for (int r = 0; r < KEYPAD_ROWS; r++)
        for (int c = 0; c < KEYPAD_COLUMNS; c++)
            for (int face : {FACE_UPPER, FACE_LOWER}) {
                int row = row_of(r, c, face);
                RegionContrast normal = region_contrast(frontend.panel_window, label_region(r, c, face));
                EXPECT_TRUE(normal.has_ink) << BUTTONS[row].label << " face " << face;
                EXPECT_GE(normal.ratio, AA_CONTRAST) << BUTTONS[row].label << " face " << face;
                paint_key_press(r, c, face, KEY_PRESSED);
                RegionContrast pressed = region_contrast(frontend.panel_window, pressed_box(r, c, face));
                EXPECT_GE(pressed.ratio, AA_CONTRAST) << BUTTONS[row].label << " pressed, face " << face;
                paint_key_press(r, c, face, KEY_NORMAL);
            }
    for (int item = 0; item < ITEM_COUNT; item++) {
        if (item == ITEM_DISPLAY) continue;
        Point at = item_origin(item, 4);
        FontExtents e = font_extents(FONT_SMALL);
        Rect around{at.x, at.y - e.ascent, scaled(40), e.ascent + e.descent};
        RegionContrast status = region_contrast(frontend.panel_window, around);
        EXPECT_TRUE(status.has_ink || item == ITEM_OP) << "item " << item;
        EXPECT_GE(status.ratio, AA_CONTRAST) << "item " << item;
    }
    RegionContrast number = region_contrast(frontend.panel_window, display_strip());
    EXPECT_GE(number.ratio, AA_CONTRAST) << "display strip";

    press_keys("M");
    ASSERT_TRUE(wait_until([] { return viewable(test_display(), frontend.register_window); }, 5000));
    paint_registers();
    RegionContrast registers =
        region_contrast(frontend.register_window, {0, 0, register_window_width(), register_window_height()});
    EXPECT_TRUE(registers.has_ink);
    EXPECT_GE(registers.ratio, AA_CONTRAST) << "register window";

}

INSTANTIATE_TEST_SUITE_P(Scales, DarkPalette, testing::Values(1, 2));

// The digit menu and the help texts, as a user reaches them, on the dark palette at a scale.
class DarkPaletteScales : public testing::TestWithParam<int> {};

// What a second user read of the menu while the right button held it up.
struct MenuContrast {
    bool shown = false;
    bool lit = false;                  // the entry under the pointer turned to the highlight
    std::vector<RegionContrast> rows;  // title and entries as the menu opened, top to bottom
    RegionContrast lit_row{};          // the entry under the pointer, highlighted
};

// Waits (bounded) until pixel (x, y) of a window is `pixel`.
bool wait_for_pixel(Display* d, Window window, int x, int y, unsigned long pixel) {
    for (int waited = 0; waited <= TIMEOUT_MS; waited += 5) {
        XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
        bool same = image != nullptr && XGetPixel(image, 0, 0) == pixel;
        if (image != nullptr) XDestroyImage(image);
        if (same) return true;
        usleep(5000);
    }
    return false;
}

// The menu's rows, from its drawn pixels, each without the line under the title and one pixel of its
// fill round it: the title row (grey) first or last, the entries white, one lit in black when the
// pointer is on it.
TEST_P(DarkPaletteScales, DigitMenuHasAAContrast) {
    const int scale = GetParam();
    XInitThreads();  // a second user reads the menu while this thread is in the program's event handling
    start_with("ciphrona.palette:\tdark\n", {"-s", std::to_string(scale)}, "1400x1700x24");
    const KeyPosition sto = position_of(find_button('s'));
    const Rect face = face_fill(sto.key_row, sto.column, sto.face);
    move_pointer(face.x + face.width / 2, face.y + face.height / 2);
    MenuContrast seen;
    std::thread user([&seen] {
        Display* d = open_test_connection();
        WindowPlace place;
        seen.shown = wait_for_named_window(d, "ciphrona digits", TIMEOUT_MS, &place);
        const int row_height = place.height / MENU_ROWS;
        // The middle row is an entry whether the menu opened downwards or upwards.
        const int middle = MENU_ROWS / 2;
        if (seen.shown && wait_for_pixel(d, place.window, 1, middle * row_height + 1, slot_pixel(PAL_WHITE))) {
            for (int r = 0; r < MENU_ROWS; r++)
                seen.rows.push_back(
                    region_contrast_on(d, place.window, {1, r * row_height + 1, place.width - 2, row_height - 3}));
            XTestFakeMotionEvent(d, DefaultScreen(d), place.x + place.width / 2,
                                 place.y + middle * row_height + row_height / 2, CurrentTime);
            XSync(d, False);
            seen.lit = wait_for_pixel(d, place.window, 1, middle * row_height + 1, slot_pixel(PAL_BLACK));
            seen.lit_row =
                region_contrast_on(d, place.window, {1, middle * row_height + 1, place.width - 2, row_height - 3});
            // Let go away from the menu, so that nothing is chosen.
            XTestFakeMotionEvent(d, DefaultScreen(d), 5, 5, CurrentTime);
        }
        XTestFakeButtonEvent(d, 3, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    });
    button_event(3, true);
    user.join();
    app_pump();
    ASSERT_TRUE(seen.shown) << "no menu at scale " << scale;
    ASSERT_EQ(seen.rows.size(), static_cast<std::size_t>(MENU_ROWS)) << "the menu was not painted";
    for (int r = 0; r < MENU_ROWS; r++) {
        EXPECT_TRUE(seen.rows[static_cast<std::size_t>(r)].has_ink) << "menu row " << r;
        EXPECT_GE(seen.rows[static_cast<std::size_t>(r)].ratio, AA_CONTRAST) << "menu row " << r;
    }
    ASSERT_TRUE(seen.lit) << "the entry under the pointer was not highlighted";
    EXPECT_TRUE(seen.lit_row.has_ink);
    EXPECT_GE(seen.lit_row.ratio, AA_CONTRAST) << "the highlighted entry";
    EXPECT_FALSE(menu_mapped());
}

// Help texts reached by typing, as a user does: the first "?" shows the help of "?" itself and the
// next key only dismisses it; after that "?" and a key show that key's help. One key of every face
// colour the keypad has, each help text on its key's colour.
TEST_P(DarkPaletteScales, TypedHelpTextsHaveAAContrast) {
    const int scale = GetParam();
    start_with("ciphrona.palette:\tdark\n",
               {"-s", std::to_string(scale), "-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"}, "1400x1700x24");
    const Rect whole{0, 0, panel_width(), panel_height()};
    type_keys("?");
    ASSERT_TRUE(help_shown()) << "the first ? shows its own help";
    RegionContrast first = region_contrast(frontend.panel_window, whole);
    EXPECT_TRUE(first.has_ink);
    EXPECT_GE(first.ratio, AA_CONTRAST) << "the help of ?";
    type_keys("?");
    ASSERT_FALSE(help_shown()) << "the next key dismisses it";
    bool colour_seen[PALETTE_SIZE] = {};
    int shown_texts = 0;
    Display* dpy = test_display();
    for (int row = 0; row < FACE_ROWS; row++) {
        const char key = BUTTONS[row].key;
        const int colour = BUTTONS[row].palette;
        if (key <= ' ' || key > '~' || key == '?' || colour_seen[colour]) continue;
        if (XKeysymToKeycode(dpy, static_cast<KeySym>(key)) == 0) continue;
        colour_seen[colour] = true;
        type_keys(std::string("?") + key);
        ASSERT_TRUE(help_shown()) << "? then " << key;
        shown_texts++;
        EXPECT_EQ(panel_pixel(1, 1), slot_pixel(colour)) << "the help of " << key << " on its key's colour";
        RegionContrast help = region_contrast(frontend.panel_window, whole);
        EXPECT_TRUE(help.has_ink) << "help of " << key;
        EXPECT_GE(help.ratio, AA_CONTRAST) << "help of " << key;
        type_keys("?");
        ASSERT_FALSE(help_shown()) << "after the help of " << key;
    }
    EXPECT_GE(shown_texts, 5) << "face colours reached by typing";
}

// User colours are drawn as given at each scale: the decimal digits' faces in color9, their labels
// and every other text in color13.
TEST_P(DarkPaletteScales, UserColoursDrawn) {
    const int scale = GetParam();
    start_with("ciphrona.palette:\tdark\nciphrona.color9:\t#102030\nciphrona.color13:\t#f0e0d0\n",
               {"-s", std::to_string(scale)}, "1400x1700x24");
    XSync(frontend.connection, False);
    const KeyPosition seven = position_of(find_button('7'));
    const Rect fill = face_fill(seven.key_row, seven.column, seven.face);
    Rect inner = inside(fill);
    EXPECT_EQ(to_string(panel_rgb(inner.x, inner.y)), to_string(Rgb{0x10, 0x20, 0x30}));
    EXPECT_GT(count_pixels(inner.x, inner.y, inner.width, inner.height, frontend.palette_pixels[13]), 0)
        << "the label in color13";
    EXPECT_EQ(to_string(panel_rgb(display_strip().x + 2, display_strip().y + 2)),
              to_string(Rgb{0x1c, 0x1c, 0x1c}))
        << "the strip keeps the dark palette's slot 0";
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkPaletteScales, testing::Values(1, 2));

// The menu's fill and ink pairs (the menu is drawn only while a button is held): on the dark
// palette each reads at 4.5:1 or more.
TEST(DarkPalette, DigitMenuPairs) {
    auto rgb = [](int slot) { return Rgb{DARK_PALETTE_RGB[slot][0], DARK_PALETTE_RGB[slot][1], DARK_PALETTE_RGB[slot][2]}; };
    const int pairs[][2] = {{PAL_WHITE, PAL_BLACK}, {PAL_BLACK, PAL_WHITE}, {PAL_GREY, PAL_BLACK}};
    for (const auto& pair : pairs) EXPECT_GE(contrast(rgb(pair[0]), rgb(pair[1])), AA_CONTRAST) << pair[0];
}

// Each face keeps its colour family: the dark colour's hue within 15 degrees of the light one's.
TEST(DarkPalette, FacesKeepTheirHue) {
    auto hue = [](const unsigned char* c) {
        double r = c[0], g = c[1], b = c[2], hi = std::max({r, g, b}), lo = std::min({r, g, b});
        if (hi == lo) return -1.0;
        double h = hi == r ? std::fmod((g - b) / (hi - lo), 6.0) : hi == g ? (b - r) / (hi - lo) + 2 : (r - g) / (hi - lo) + 4;
        return h * 60 < 0 ? h * 60 + 360 : h * 60;
    };
    for (int slot = 1; slot <= 12; slot++) {
        double light = hue(PALETTE_RGB[slot]), dark = hue(DARK_PALETTE_RGB[slot]);
        if (light < 0) {
            EXPECT_LT(dark, 0) << "slot " << slot << " stays grey";
            continue;
        }
        double apart = std::fabs(light - dark);
        EXPECT_LE(std::min(apart, 360 - apart), 15) << "slot " << slot;
    }
}

// The dark palette draws the panel; the icon keeps the light colours; a user colour is taken as given.
TEST(Palette, DarkPanelLightIconUserColour) {
    start_with("ciphrona.palette:\tdark\nciphrona.color9:\t#102030\n");
    Display* dpy = test_display();
    EXPECT_EQ(to_string(pixel_rgb(dpy, frontend.palette_pixels[PAL_WHITE])), to_string(Rgb{0x1c, 0x1c, 0x1c}));
    EXPECT_EQ(to_string(pixel_rgb(dpy, frontend.palette_pixels[9])), to_string(Rgb{0x10, 0x20, 0x30}));
    for (int slot = 0; slot < PALETTE_SIZE; slot++)
        EXPECT_EQ(to_string(pixel_rgb(dpy, frontend.icon_pixels[slot])), to_string(palette_rgb(slot))) << slot;
    EXPECT_EQ(to_string(panel_rgb(2, 200)), to_string(Rgb{0x33, 0x33, 0x33}));  // the panel's grey
}

TEST(Palette, BadColourIsIgnored) {
    start_with("ciphrona.color3:\tyellowish\n");
    EXPECT_FALSE(preferences.colours_changed);
    EXPECT_EQ(to_string(pixel_rgb(test_display(), frontend.palette_pixels[3])), to_string(palette_rgb(3)));
}

// Xvfb has no one-bit screen: the windows are made again after the visual is made to say it is one.
TEST(Palette, MonochromeIgnoresIt) {
    start_with("ciphrona.palette:\tdark\nciphrona.color0:\t#ff0000\n");
    DefaultVisual(frontend.connection, frontend.screen)->map_entries = 2;
    XUnmapWindow(frontend.connection, frontend.panel_window);
    static GC first_gc = frontend.gc;  // the first set-up's GC stays reachable, as in the program
    (void)first_gc;
    static std::vector<std::string> words = {"ciphrona"};
    static char* argv[] = {words[0].data(), nullptr};
    create_windows(1, argv);
    start_input();
    app_pump();
    redraw_panel();
    XSync(frontend.connection, False);
    EXPECT_FALSE(frontend.colour_display);
    EXPECT_EQ(panel_pixel(150, 10), frontend.white_pixel);  // the strip stays white
}

// ---- The decimal separator ----

TEST(Separator, CommaDrawnTypedAndCopied) {
    start_with("ciphrona.decimalSeparator:\t,\n");
    type_keys("3,14");
    EXPECT_EQ(calc.value, 3.14);
    EXPECT_EQ(shown().find(','), std::string::npos) << "the engine keeps its point";
    std::string drawn = item(ITEM_DISPLAY);
    ASSERT_NE(drawn.find(','), std::string::npos) << drawn;
    // The comma's tail reaches below the baseline, where a point has no ink.
    int index = static_cast<int>(drawn.find(','));
    int length = static_cast<int>(drawn.size());
    Point at = item_origin(ITEM_DISPLAY, length);
    int x = at.x + text_width(FONT_NORMAL, drawn.c_str(), index);
    int below = 0;
    for (int y = at.y; y < at.y + font_extents(FONT_NORMAL).descent; y++)
        below += count_pixels(x, y, text_width(FONT_NORMAL, ",", 1), 1, frontend.palette_pixels[PAL_BLACK]);
    EXPECT_GT(below, 0) << "'" << drawn << "' at " << x << "," << at.y;
    key_with({XK_Control_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3,14");
    key_with({XK_Control_L, XK_Shift_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3,14");
}

TEST(Separator, RegisterWindowShowsTheComma) {
    start_with("ciphrona.decimalSeparator:\t,\n");
    press_keys("M");
    char text[TEXT_SIZE];
    copy_text(text, "0.621");
    with_separator(text);
    EXPECT_STREQ(text, "0,621");
}

TEST(Separator, LocaleOfTheEnvironment) {
    EXPECT_EQ(locale_separator("C"), '.');
    EXPECT_EQ(locale_separator("no_SUCH.locale"), '.');
}

// The paste rule under each separator: the separator shown is the point, the other mark groups digits,
// and a lone other mark with none of the separator is the point.
struct PasteRow {
    char separator;
    const char* text;
    double value;  // NAN: refused
};
TEST(Separator, PasteRule) {
    app_start();
    const PasteRow rows[] = {
        // separator  text            value
        {'.',         "1.234,5",      1.2345},
        {'.',         "1,234.5",      1234.5},
        {'.',         "3,5",          3.5},
        {'.',         "1,234,567",    1234567},
        {'.',         "192.168.1.1",  NAN},
        {',',         "1.234,5",      1234.5},
        {',',         "1,234.5",      1.2345},
        {',',         "3.5",          3.5},
        {',',         "3,5",          3.5},
        {',',         "1.234.567",    1234567},
        {',',         "1,2,3",        NAN},
    };
    for (const PasteRow& row : rows) {
        preferences.separator = row.separator;
        press_keys("\x7f");
        bool typed = type_pasted_text(row.text, static_cast<int>(std::strlen(row.text)));
        app_pump();
        if (std::isnan(row.value)) {
            EXPECT_FALSE(typed) << row.separator << " " << row.text;
        } else {
            EXPECT_TRUE(typed) << row.separator << " " << row.text;
            EXPECT_DOUBLE_EQ(calc.value, row.value) << row.separator << " " << row.text;
        }
    }
    preferences.separator = '.';
}

// ---- The decimal separator from the drawn pixels ----

// The font the program draws a role in at a scale, opened by the test: the core font at scale 1, the
// outline face above it.
struct ReferenceFont {
    XFontStruct* core = nullptr;
    XftFont* outline = nullptr;
};
ReferenceFont reference_font(Display* dpy, int role, int scale) {
    ReferenceFont font;
    if (scale == 1) {
        font.core = XLoadQueryFont(dpy, "fixed");
        return font;
    }
    char name[96];
    std::snprintf(name, sizeof name, "DejaVu Sans Mono:pixelsize=%d:hintstyle=1", (role == FONT_DISPLAY ? 13 : 10) * scale);
    font.outline = XftFontOpenName(dpy, DefaultScreen(dpy), name);
    return font;
}
void close_font(Display* dpy, ReferenceFont& font) {
    if (font.core != nullptr) XFreeFont(dpy, font.core);
    if (font.outline != nullptr) XftFontClose(dpy, font.outline);
}
int reference_width(Display* dpy, const ReferenceFont& font, const std::string& text) {
    if (font.core != nullptr) return XTextWidth(font.core, text.data(), static_cast<int>(text.size()));
    XGlyphInfo extents{};
    XftTextExtents8(dpy, font.outline, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
                    &extents);
    return extents.xOff;
}

// Whether area `r` of a window shows exactly `text` drawn by the test with baseline origin `at`,
// black on the light palette's white; `why` names the first pixel that differs.
bool area_shows(Window window, const ReferenceFont& font, Point at, const std::string& text, Rect r,
                std::string* why) {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    const int screen = DefaultScreen(dpy);
    const unsigned long white = WhitePixel(dpy, screen), black = BlackPixel(dpy, screen);
    Pixmap pixmap = XCreatePixmap(dpy, window, static_cast<unsigned>(r.x + r.width),
                                  static_cast<unsigned>(r.y + r.height), static_cast<unsigned>(DefaultDepth(dpy, screen)));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, white);
    XFillRectangle(dpy, pixmap, gc, 0, 0, static_cast<unsigned>(r.x + r.width), static_cast<unsigned>(r.y + r.height));
    if (font.core != nullptr) {
        XSetForeground(dpy, gc, black);
        XSetFont(dpy, gc, font.core->fid);
        XDrawString(dpy, pixmap, gc, at.x, at.y, text.data(), static_cast<int>(text.size()));
    } else {
        XftDraw* draw = XftDrawCreate(dpy, pixmap, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
        XftColor colour{};
        colour.pixel = black;
        colour.color.alpha = 0xffff;
        XftDrawString8(draw, &colour, font.outline, at.x, at.y, reinterpret_cast<const FcChar8*>(text.data()),
                       static_cast<int>(text.size()));
        XftDrawDestroy(draw);
    }
    XImage* want = XGetImage(dpy, pixmap, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                             AllPlanes, ZPixmap);
    XImage* got = XGetImage(dpy, window, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                            AllPlanes, ZPixmap);
    bool same = want != nullptr && got != nullptr;
    int inked = 0;
    for (int y = 0; same && y < r.height; y++)
        for (int x = 0; same && x < r.width; x++) {
            unsigned long w = XGetPixel(want, x, y), g = XGetPixel(got, x, y);
            if (w != white) inked++;
            if (w != g) {
                same = false;
                *why = "pixel " + std::to_string(r.x + x) + "," + std::to_string(r.y + y) + " is " + std::to_string(g) +
                       ", drawn by the test " + std::to_string(w);
            }
        }
    if (same && inked == 0) {
        same = false;
        *why = "the test drew nothing";
    }
    if (want != nullptr) XDestroyImage(want);
    if (got != nullptr) XDestroyImage(got);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    return same;
}

// The display strip shows `text` as the number, right-aligned, from the strip's top to the bottom of
// the number's font (above the status items).
::testing::AssertionResult strip_shows(int scale, const std::string& text) {
    Display* dpy = test_display();
    ReferenceFont font = reference_font(dpy, FONT_DISPLAY, scale);
    if (font.core == nullptr && font.outline == nullptr) return ::testing::AssertionFailure() << "no reference font";
    const int width = reference_width(dpy, font, text);
    const Point at{scale == 1 ? item_origin(ITEM_DISPLAY, static_cast<int>(text.size())).x : 297 * scale - width,
                   15 * scale};
    const int bottom = at.y + font_extents(FONT_DISPLAY).descent;
    std::string why;
    bool same = area_shows(frontend.panel_window, font, at, text, {0, 0, panel_width(), bottom}, &why);
    close_font(dpy, font);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the strip does not show \"" << text << "\": " << why;
}

// Register line `i` of the register window shows `text` after its number.
::testing::AssertionResult register_line_shows(int scale, int i, const std::string& text) {
    Display* dpy = test_display();
    ReferenceFont font = reference_font(dpy, FONT_NORMAL, scale);
    if (font.core == nullptr && font.outline == nullptr) return ::testing::AssertionFailure() << "no reference font";
    const Point at = register_line_origin(i);
    const FontExtents e = font_extents(FONT_NORMAL);
    const std::string line = std::to_string(i) + "   " + text;
    std::string why;
    bool same = area_shows(frontend.register_window, font, at, line,
                           {0, at.y - e.ascent, register_window_width(), e.ascent + e.descent}, &why);
    close_font(dpy, font);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "register " << i << " does not read \"" << line << "\": " << why;
}

class SeparatorScales : public testing::TestWithParam<int> {};

// With "decimalSeparator: ," at a scale: a comma typed on the main keyboard enters the point; the
// strip and the register window draw the comma where the point was, exactly as the font draws it;
// a copy by Ctrl+Insert and by a click on the strip has the comma; and the engine keeps its point.
TEST_P(SeparatorScales, CommaFromThePixelsAndTheCopy) {
    const int scale = GetParam();
    start_with("ciphrona.decimalSeparator:\t,\n", {"-s", std::to_string(scale)}, "1400x1700x24");
    type_keys("3,14");
    EXPECT_EQ(calc.value, 3.14);
    EXPECT_EQ(shown(), "3.14") << "the engine keeps its point";
    EXPECT_TRUE(strip_shows(scale, "3,14"));
    type_keys("s2");
    EXPECT_TRUE(strip_shows(scale, "3,14"));
    type_keys("M");
    ASSERT_TRUE(wait_until([] { return viewable(test_display(), frontend.register_window); }, TIMEOUT_MS));
    app_pump();
    EXPECT_TRUE(register_line_shows(scale, 2, "3,14"));
    EXPECT_TRUE(register_line_shows(scale, 0, "0,00"));
    key_with({XK_Control_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3,14");
    type_keys("\x7f" "2,5");
    EXPECT_TRUE(strip_shows(scale, "2,5"));
    const Rect strip = display_strip();
    click_at(strip.x + strip.width / 2, strip.y + strip.height / 2);
    EXPECT_EQ(copied_text(), "2,5") << "copied by a click on the strip";
    // Without the preference the same strip and register draw the point.
    preferences.separator = '.';
    redraw_panel();
    paint_registers();
    EXPECT_TRUE(strip_shows(scale, "2.5"));
    EXPECT_TRUE(register_line_shows(scale, 2, "3.14"));
}
INSTANTIATE_TEST_SUITE_P(Scales, SeparatorScales, testing::Values(1, 2));

// ---- The separator of the locale, in the program as it is run ----

struct LocaleRow {
    const char* name;
    const char* locale;     // LC_ALL, from the test's own locale directory
    const char* resources;  // the X resources
    const char* recalled;   // register 0 as the display draws it: the resource file's "1.5"
    const char* typed;      // "2,5" typed, as drawn
};
void PrintTo(const LocaleRow& row, std::ostream* out) { *out << row.name; }
class LocaleSeparator : public testing::TestWithParam<LocaleRow> {};

// The locale's separator with "locale: true", from the strip's pixels and a copy. The resource file
// is read with '.' whatever the locale says, and a typed comma enters the point only where the
// comma is the separator.
TEST_P(LocaleSeparator, DrawnCopiedAndResourceFileRead) {
    const LocaleRow& row = GetParam();
    const std::string dir = make_scratch_directory("ciphrona-locales-");
    const std::string build = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << "localedef (Debian package locales) could not build de_DE";
    const std::string home = make_scratch_directory("ciphrona-locale-home-");
    write_scratch_file(home + "/xciphron.res", "r0 1.5\n");
    write_scratch_file(home + "/resources", row.resources);
    ExternalApp app = external_start(CIPHRONA_BINARY, {"-h", CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"},
                                     {"HOME=" + home, "XDG_CONFIG_HOME=" + home, "XENVIRONMENT=" + home + "/resources",
                                      "LOCPATH=" + dir, "LC_ALL=" + std::string(row.locale)});
    ASSERT_NE(app.panel, 0u);
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "r0", row.recalled));
    std::string copied;
    EXPECT_TRUE(copied_display(app.display, app.panel, &copied));
    EXPECT_EQ(copied, row.recalled);
    EXPECT_TRUE(type_and_expect(app.display, app.panel, "\x7f" "2,5", row.typed));
    external_stop(app);
}
const LocaleRow LOCALE_ROWS[] = {
    // name              locale          resources                                           recalled typed
    {"german",           "de_DE.UTF-8",  "ciphrona.locale: true\n",                          "1,50",  "2,5"},
    {"german_unasked",   "de_DE.UTF-8",  "",                                                 "1.50",  "25"},
    {"german_overruled", "de_DE.UTF-8",  "ciphrona.locale: true\nciphrona.decimalSeparator: .\n",
                                                                                          "1.50",  "25"},
    {"c_locale",         "C",            "ciphrona.locale: true\n",                          "1.50",  "25"},
};
INSTANTIATE_TEST_SUITE_P(Rows, LocaleSeparator, testing::ValuesIn(LOCALE_ROWS),
                         [](const testing::TestParamInfo<LocaleRow>& info) { return std::string(info.param.name); });

// ---- Window manager ----

// Two instances under openbox with "placement: wm": the second does not cover the first.
TEST(Placement, SecondInstanceBesideTheFirst) {
    XServer server = start_xserver("1600x1000x24");
    pid_t wm = start_window_manager(server.display);
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    const std::string resources = "ciphrona.placement:\twm\n";
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(dpy, False);
    ChildProcess first = spawn_on(server, CIPHRONA_BINARY, {});
    Window one = wait_for_window_named(dpy, "ciphrona");
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(wait_until([&] { return viewable(dpy, one); }));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, one, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PPosition | USPosition), 0) << "no program position";
    ChildProcess second = spawn_on(server, CIPHRONA_BINARY, {});
    Window two = 0;
    ASSERT_TRUE(wait_until([&] {
        two = 0;
        std::function<void(Window)> walk = [&](Window w) {
            char* name = nullptr;
            if (XFetchName(dpy, w, &name) && name != nullptr) {
                if (std::string(name) == "ciphrona" && w != one && viewable(dpy, w)) two = w;
                XFree(name);
            }
            Window r = 0, p = 0, *kids = nullptr;
            unsigned n = 0;
            if (XQueryTree(dpy, w, &r, &p, &kids, &n)) {
                for (unsigned i = 0; i < n; i++) walk(kids[i]);
                if (kids != nullptr) XFree(kids);
            }
        };
        walk(DefaultRootWindow(dpy));
        return two != 0;
    }));
    WindowPosition a = frame_position(dpy, one), b = frame_position(dpy, two);
    bool overlap = a.x < b.x + static_cast<int>(b.width) && b.x < a.x + static_cast<int>(a.width) &&
                   a.y < b.y + static_cast<int>(b.height) && b.y < a.y + static_cast<int>(a.height);
    EXPECT_FALSE(overlap) << a.x << "," << a.y << " and " << b.x << "," << b.y;
    kill(first.pid, SIGTERM);
    kill(second.pid, SIGTERM);
    wait_program(first);
    wait_program(second);
    XCloseDisplay(dpy);
    stop_process(wm);
    stop_xserver(server);
}

TEST(Placement, GivenPositionStillCounts) {
    start_with("ciphrona.placement:\twm\nciphrona.Geometry:\t+40+50\n");
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(test_display(), frontend.panel_window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.x, 40);
}

// "above": both windows ask for _NET_WM_STATE_ABOVE before their first map, the register window again
// after MEM withdrew it; without it neither does.
TEST(KeptAbove, BothWindowsBeforeTheirMap) {
    start_with("ciphrona.above:\ttrue\n");
    Display* dpy = test_display();
    auto states = [&](Window w) { return property_atom_names(dpy, w, "_NET_WM_STATE"); };
    auto has_above = [&](Window w) {
        std::vector<std::string> s = states(w);
        return std::find(s.begin(), s.end(), "_NET_WM_STATE_ABOVE") != s.end();
    };
    EXPECT_TRUE(has_above(frontend.panel_window));
    EXPECT_TRUE(has_above(frontend.register_window));
    press_keys("M");
    press_keys("M");
    XDeleteProperty(dpy, frontend.register_window, XInternAtom(dpy, "_NET_WM_STATE", False));  // as a WM does
    XSync(dpy, False);
    press_keys("M");
    XSync(frontend.connection, False);
    EXPECT_TRUE(has_above(frontend.register_window));
}

TEST(KeptAbove, OffByDefault) {
    app_start();
    std::vector<std::string> s = property_atom_names(test_display(), frontend.panel_window, "_NET_WM_STATE");
    EXPECT_EQ(std::find(s.begin(), s.end(), "_NET_WM_STATE_ABOVE"), s.end());
}

// ---- Keyboard habits ----

TEST(Keyboard, CtrlCCopiesAndCosKeepsItsClick) {
    start_with("ciphrona.ctrlC:\tcopy\n");
    type_keys("60");
    key_with({XK_Control_L}, XK_c);
    EXPECT_EQ(calc.value, 60);
    EXPECT_EQ(copied_text(), "60");
    EXPECT_TRUE(display_highlighted());
    press_keys("\x03");  // the COS face, as a click presses it
    EXPECT_NEAR(calc.value, 0.5, 1e-12);
}

TEST(Keyboard, CtrlCIsCosByDefault) {
    start_with("");
    type_keys("60");
    key_with({XK_Control_L}, XK_c);
    EXPECT_NEAR(calc.value, 0.5, 1e-12);
}

struct CapsRow {
    const char* resources;
    double expected;  // NAN: the error state
};
class CapsLock : public testing::TestWithParam<CapsRow> {};

// 5 STO 3, Esc, RCL 3 with Caps Lock on: 5 when Caps Lock is ignored, SQRT and 1/x otherwise.
TEST_P(CapsLock, StoreAndRecall) {
    start_with(GetParam().resources);
    key_with({}, XK_Caps_Lock);
    type_keys("5s3");
    key_with({}, XK_Escape);
    type_keys("r3");
    key_with({}, XK_Caps_Lock);
    if (std::isnan(GetParam().expected)) {
        EXPECT_NE(calc.error, 0);
    } else {
        EXPECT_EQ(calc.error, 0);
        EXPECT_EQ(calc.value, GetParam().expected);
        EXPECT_EQ(shown().find("5.00"), shown().find_first_not_of(' '));
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, CapsLock,
                         testing::Values(CapsRow{"ciphrona.capsLock:\tignore\n", 5}, CapsRow{"", NAN}));

TEST(Keyboard, CapsLockIgnoredKeepsShift) {
    start_with("ciphrona.capsLock:\tignore\n");
    type_keys("16S");  // Shift+s: SQRT
    EXPECT_EQ(calc.value, 4);
}

// ---- Digit groups ----

TEST(DigitGroups, GapPositions) {
    struct Row {
        const char* text;
        int base;
        int index;
        int gaps;
    };
    const Row rows[] = {
        // text                   base      index gaps
        {"1234567",               BASE_DEC, 7,    2},
        {"1234567",               BASE_DEC, 1,    1},
        {"1234567",               BASE_DEC, 0,    0},
        {"-1234.5678",            BASE_DEC, 10,   1},   // the fraction is not grouped
        {"123",                   BASE_DEC, 3,    0},
        {"11111111",              BASE_BIN, 8,    1},
        {"ffffe+10",              BASE_HEX, 8,    0},   // "e+" ends the whole part: four digits
        {"1abcde",                BASE_HEX, 6,    1},
        {"  7654321",             BASE_OCT, 9,    2},
        {"1,234,5",               BASE_DEC, 7,    0},   // the comma shown ends the whole part
    };
    for (const Row& row : rows) EXPECT_EQ(gaps_before(row.text, row.index, row.base), row.gaps) << row.text;
}

class DigitGroupScales : public testing::TestWithParam<int> {};

// 32 binary digits at every scale: all in the strip, ending where the number ends without groups,
// with a wider step at every fourth digit.
TEST_P(DigitGroupScales, ThirtyTwoBinaryDigitsFit) {
    const int scale = GetParam();
    start_with("ciphrona.groupDigits:\ttrue\n", {"-s", std::to_string(scale)}, "1400x1700x24");
    press_keys("B11111111111111111111111111111111");
    const std::string number = shown();
    ASSERT_EQ(std::count(number.begin(), number.end(), '1'), 32) << number;
    XSync(frontend.connection, False);
    Rect strip = display_strip();
    const int bottom = item_origin(ITEM_DISPLAY, 1).y + font_extents(FONT_NORMAL).descent;
    XImage* image = XGetImage(test_display(), frontend.panel_window, 0, 0, static_cast<unsigned>(panel_width()),
                              static_cast<unsigned>(bottom), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long background = frontend.palette_pixels[PAL_WHITE];
    std::vector<int> starts;
    bool in_ink = false;
    int last_ink = -1;
    for (int x = strip.x; x < panel_width(); x++) {
        bool ink = false;
        for (int y = 0; y < bottom && !ink; y++) ink = XGetPixel(image, x, y) != background;
        if (ink && !in_ink) starts.push_back(x);
        if (ink) last_ink = x;
        in_ink = ink;
    }
    XDestroyImage(image);
    ASSERT_EQ(starts.size(), 32u) << "scale " << scale;
    EXPECT_GE(starts.front(), strip.x);
    EXPECT_LT(last_ink, strip.x + strip.width);
    const int pitch = starts[2] - starts[1];
    for (int i = 1; i < 32; i++) {
        int step = starts[static_cast<std::size_t>(i)] - starts[static_cast<std::size_t>(i - 1)];
        int expected = pitch + (i % 4 == 0 ? scaled(DIGIT_GROUP_GAP) : 0);
        EXPECT_NEAR(step, expected, 1) << "digit " << i << " at scale " << scale;
    }
    EXPECT_EQ(copied_text(), "") << "nothing copied yet";
    key_with({XK_Control_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "11111111111111111111111111111111") << "the gaps are not copied";
}
INSTANTIATE_TEST_SUITE_P(Scales, DigitGroupScales, testing::Values(1, 2, 3, 4));

// ---- With every preference off, or only those that draw nothing ----

// Requests the program sends for one typed key, counted on its own connection: the key's events
// handed to its event handling with no round trip in between.
unsigned long requests_for_key(unsigned char c) {
    Display* dpy = frontend.connection;
    XSync(dpy, False);
    fake_character(test_display(), c);
    XSync(test_display(), False);
    XSync(dpy, False);  // the key's events have arrived
    const unsigned long first = NextRequest(dpy);
    while (events_queued()) dispatch_event(next_event());
    return NextRequest(dpy) - first;
}

struct TrafficRow {
    const char* name;
    const char* resources;
    int scale;
    unsigned long per_digit;  // requests per typed digit of a second "12345678"
    unsigned long clear;      // requests of the Delete after it
};
void PrintTo(const TrafficRow& row, std::ostream* out) { *out << row.name; }
class KeyTraffic : public testing::TestWithParam<TrafficRow> {};

// The per-key requests are those the program sent before it had preferences (4 per digit at scale 1,
// 2 with the outline fonts), with all of them off and with those that only change the windows'
// properties or the keyboard.
TEST_P(KeyTraffic, RequestsPerKeyUnchanged) {
    const TrafficRow& row = GetParam();
    start_with(row.resources, {"-s", std::to_string(row.scale)}, "1400x1700x24");
    type_keys("12345678\x7f");
    for (unsigned char c : std::string("12345678"))
        EXPECT_EQ(requests_for_key(c), row.per_digit) << "digit " << c;
    EXPECT_EQ(requests_for_key(0x7f), row.clear) << "Delete";
    EXPECT_EQ(shown(), "0.00");
}
const TrafficRow TRAFFIC_ROWS[] = {
    // name            resources                                                                      scale digit clear
    {"off_scale_1",    "",                                                                            1,    4,    13},
    {"off_scale_2",    "",                                                                            2,    2,    6},
    {"habits_scale_1", "ciphrona.placement: wm\nciphrona.above: true\nciphrona.ctrlC: copy\nciphrona.capsLock: ignore\n",
                                                                                                      1,    4,    13},
    {"habits_scale_2", "ciphrona.placement: wm\nciphrona.above: true\nciphrona.ctrlC: copy\nciphrona.capsLock: ignore\n",
                                                                                                      2,    2,    6},
};
INSTANTIATE_TEST_SUITE_P(Rows, KeyTraffic, testing::ValuesIn(TRAFFIC_ROWS),
                         [](const testing::TestParamInfo<TrafficRow>& info) { return std::string(info.param.name); });

// ---- Full-precision copy, on with no resource ----

TEST(FullPrecisionCopy, PiAtAccuracyTwo) {
    app_start();
    press_keys("#3");
    EXPECT_NE(shown().find("3.14"), std::string::npos);
    key_with({XK_Control_L, XK_Shift_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3.141592653589793");
    EXPECT_TRUE(display_highlighted());
    key_with({XK_Control_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3.14");
    press_keys("H");
    key_with({XK_Shift_L, XK_Control_L}, XK_Insert);
    EXPECT_EQ(copied_text(), "3.243f6a8885a3");
}

}  // namespace
