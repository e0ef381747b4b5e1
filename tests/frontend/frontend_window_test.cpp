// The panel's window-manager properties, its position from -g and the "Geometry" resource, and the icon.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "config/options.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

// Each start option can be traced to a property read back here: -g sets the position in the size
// hints, -Wi the initial state and -WP the icon position in the WM hints, and the whole command
// line is kept as well.
TEST(WindowProperties, NameHintsProtocolsAndCommand) {
    app_start({"-g", "+10+20", "-Wi", "-WP", "100", "200"});
    Display* dpy = test_display();
    Window panel = frontend.panel_window;

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(dpy, panel, &name));
    EXPECT_STREQ(name, "ciphrona");
    XFree(name);

    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, panel, &size, &supplied));
    // Equal minimum and maximum sizes tell the window manager that the panel cannot be resized.
    EXPECT_EQ(size.min_width, 309);
    EXPECT_EQ(size.max_width, 309);
    EXPECT_EQ(size.min_height, 387);
    EXPECT_EQ(size.max_height, 387);
    // A hint field counts only when its flag bit is set, so the flags are checked as well as the
    // values. USPosition marks the position as the user's own choice, which -g makes it.
    for (long flag : {PPosition, PSize, PMinSize, PMaxSize, USPosition})
        EXPECT_TRUE(size.flags & flag) << "flag " << flag;
    EXPECT_EQ(size.x, 10);
    EXPECT_EQ(size.y, 20);

    XWMHints* hints = XGetWMHints(dpy, panel);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_TRUE(hints->input);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_EQ(hints->icon_pixmap, frontend.icon_pixmap);
    EXPECT_TRUE(hints->flags & StateHint);
    EXPECT_EQ(hints->initial_state, IconicState);
    EXPECT_TRUE(hints->flags & IconPositionHint);
    EXPECT_EQ(hints->icon_x, 100);
    EXPECT_EQ(hints->icon_y, 200);
    XFree(hints);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(dpy, panel, &protocols, &count));
    // With True, XInternAtom returns None for an atom nobody has created yet, so the lookup cannot
    // create the name it is checking for.
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", True);
    ASSERT_NE(delete_window, static_cast<Atom>(None));
    // The close request, and the window manager's ping.
    EXPECT_EQ(count, 2);
    // EXPECT_EQ on the count does not stop the test, so the guards keep a short list from being
    // read past its end.
    EXPECT_EQ(count > 0 ? protocols[0] : None, delete_window);
    EXPECT_EQ(count > 1 ? protocols[1] : None, XInternAtom(dpy, "_NET_WM_PING", False));
    XFree(protocols);

    char** words = nullptr;
    int word_count = 0;
    ASSERT_TRUE(XGetCommand(dpy, panel, &words, &word_count));
    // The words are copied into strings first, because XFreeStringList releases the memory they
    // point to.
    std::vector<std::string> command(words, words + word_count);
    XFreeStringList(words);
    EXPECT_EQ(command, (std::vector<std::string>{"ciphrona", "-g", "+10+20", "-Wi", "-WP", "100", "200"}));

    // The icon is a pixmap of the screen's depth, the left 42 columns of the 64 x 64 picture.
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(dpy, frontend.icon_pixmap, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 42u);
    EXPECT_EQ(height, 64u);
    EXPECT_EQ(depth, 24u);
}

// The counterpart of the test above: without options the state, icon position and user position
// flags must stay clear, while the icon itself is still supplied.
TEST(WindowProperties, PlainStartHasNoStateOrIconPosition) {
    app_start();
    Display* dpy = test_display();
    XWMHints* hints = XGetWMHints(dpy, frontend.panel_window);
    ASSERT_NE(hints, nullptr);
    EXPECT_FALSE(hints->flags & StateHint);
    EXPECT_FALSE(hints->flags & IconPositionHint);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    XFree(hints);
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, frontend.panel_window, &size, &supplied));
    EXPECT_FALSE(size.flags & USPosition);
    XWindowAttributes attributes;
    XGetWindowAttributes(dpy, frontend.panel_window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.border_width, 2);
}

// The colour icon on a 24-bit screen, in the screen's own pixel format: a calculator in palette colours.
TEST(WindowProperties, ColourIconPicture) {
    app_start();
    Display* dpy = test_display();
    XImage* icon = XGetImage(dpy, frontend.icon_pixmap, 0, 0, 42, 64, AllPlanes, ZPixmap);
    ASSERT_NE(icon, nullptr);
    // Every pixel is its ICON_PIXELS slot's colour, the pairs read with the second byte on the left.
    int wrong = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 42; x++)
            if (pixel_rgb(dpy, XGetPixel(icon, x, y)) != palette_rgb(ICON_PIXELS[y][x ^ 1])) wrong++;
    EXPECT_EQ(wrong, 0);
    struct Row {
        const char* what;
        int x, y, slot;
    };
    // The loop above only compares the icon with its table, so these fixed points pin down the
    // picture itself. Columns 10 and 11 of the top edge form one swapped pair (10 ^ 1 is 11):
    // reading the bytes in plain order would exchange their black and grey.
    const Row rows[] = {
        {"outline, left", 0, 30, 13},  {"outline, bottom", 20, 63, 13}, {"body", 2, 20, 11},
        {"display", 6, 9, 0},          {"digit", 18, 10, 13},           {"digit key", 7, 24, 9},
        {"operator key", 31, 24, 12},  {"key outline", 5, 24, 13},      {"top edge, black", 10, 0, 13},
        {"top edge, grey", 11, 0, 10}, {"right edge, grey", 40, 31, 10}, {"beyond the edge", 41, 63, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pixel_rgb(dpy, XGetPixel(icon, row.x, row.y)), palette_rgb(row.slot)) << row.what;
    XDestroyImage(icon);
    // Columns 42 to 63 of the picture are white.
    for (int y = 0; y < 64; y++)
        for (int x = 42; x < 64; x++) ASSERT_EQ(ICON_PIXELS[y][x], 0) << x << "," << y;
}

TEST(WindowProperties, BitmapTablesAndTheHelpPointer) {
    struct Row {
        int in, out;
    };
    // Each byte maps to its mirror image: 0x12 is 00010010, which reversed is 01001000, or 0x48.
    const Row rows[] = {{0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0x0f, 0xf0}, {0xa0, 0x05}, {0x3c, 0x3c}, {0xff, 0xff},
                        {0x12, 0x48}};
    for (const Row& row : rows) EXPECT_EQ(BIT_REVERSE[row.in], row.out) << "byte " << row.in;
    // Reversing twice must give the byte back for all 256 entries. An identity table would pass
    // this too, which is why the rows above fix actual values.
    for (int i = 0; i < 256; i++) ASSERT_EQ(BIT_REVERSE[BIT_REVERSE[i]], i) << "byte " << i;

    // The question mark's pixels are the set bits of the pointer's one-bit picture, whatever the
    // screen's black and white pixels are. Start-up makes neither pointer; asking makes each once.
    app_start();
    EXPECT_EQ(frontend.help_cursor, static_cast<Cursor>(None));
    EXPECT_EQ(frontend.arrow_cursor, static_cast<Cursor>(None));
    // The first calls create the cursors; the repeated calls below must return the same ids
    // instead of creating new ones.
    const Cursor help = help_pointer(), arrow = arrow_pointer();
    EXPECT_EQ(help_pointer(), help);
    EXPECT_EQ(arrow_pointer(), arrow);
    Display* dpy = test_display();
    XImage* bitmap = XGetImage(dpy, help_cursor_bitmap, 0, 0, 16, 16, 1, XYPixmap);
    ASSERT_NE(bitmap, nullptr);
    int wrong = 0, set = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // The top bit is the leftmost pixel: x = 0 tests 0x8000 and x = 15 tests 0x0001.
            bool bit = CURSOR_BITS[y] & (0x8000 >> x);
            set += bit;
            if ((XGetPixel(bitmap, x, y) != 0) != bit) wrong++;
        }
    XDestroyImage(bitmap);
    EXPECT_EQ(wrong, 0);
    // Comparing with the table alone would accept a blank picture drawn from a blank table; the
    // fixed count rules that out.
    EXPECT_EQ(set, 37);
    EXPECT_NE(frontend.help_cursor, static_cast<Cursor>(None));
    EXPECT_NE(frontend.arrow_cursor, static_cast<Cursor>(None));
}

// One start of the program: its options and resource, then the panel position they should give and
// whether that position should count as the user's.
struct GeometryRow {
    const char* name;
    std::vector<std::string> args;
    const char* resource;  // the "Geometry" resource, or null
    int x, y;
    bool user_position;
};

// gtest finds this overload through the argument's namespace and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const GeometryRow& row, std::ostream* out) { *out << row.name; }

class Geometry : public testing::TestWithParam<GeometryRow> {};

TEST_P(Geometry, PanelAndRegisterWindowPositions) {
    const GeometryRow& row = GetParam();
    app_start_with(row.args, "800x600x24", [&](Display* dpy) {
        // Rows without a resource leave the root window's property untouched, so only the options
        // or the defaults decide.
        if (!row.resource) return;
        // What xrdb does: the resource database lives in the root window's RESOURCE_MANAGER property.
        std::string database = std::string("ciphrona.Geometry:\t") + row.resource + "\n";
        XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(database.data()), static_cast<int>(database.size()));
        // XChangeProperty is only queued on the client side; the sync makes sure the server holds
        // the property before the callback returns.
        XSync(dpy, False);
    });
    Display* dpy = test_display();
    WindowPosition panel = window_position(dpy, frontend.panel_window);
    EXPECT_EQ(panel.x, row.x) << row.name;
    EXPECT_EQ(panel.y, row.y) << row.name;
    EXPECT_EQ(panel.width, 309u) << row.name;
    EXPECT_EQ(panel.height, 387u) << row.name;
    WindowPosition registers = window_position(dpy, frontend.register_window);
    // The register window starts 324 to the right of the panel's left edge, which is the panel's
    // width of 309 plus 15. This is not limited to the screen: in the corner rows the panel is at
    // 491, so the register window is expected at 815 on a screen 800 wide.
    EXPECT_EQ(registers.x, row.x + 324) << row.name;
    EXPECT_EQ(registers.y, row.y) << row.name;
    EXPECT_EQ(registers.width, 309u) << row.name;
    EXPECT_EQ(registers.height, 200u) << row.name;
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, frontend.panel_window, &size, &supplied));
    EXPECT_EQ((size.flags & USPosition) != 0, row.user_position) << row.name;
    EXPECT_EQ(size.x, row.x) << row.name;
    EXPECT_EQ(size.y, row.y) << row.name;
    EXPECT_EQ(size.width, 309) << row.name;
    EXPECT_EQ(size.height, 387) << row.name;
}

// Negative offsets count from the right and bottom edges to the panel's far side: -0-0 gives 800 -
// 309 = 491 and 600 - 387 = 213, and the y of +7-5 is 600 - 5 - 387 = 208. A size in the geometry
// never changes the panel, and alone it does not count as a user position. When both sources are
// present, -g wins over the resource.
INSTANTIATE_TEST_SUITE_P(
    Rows, Geometry,
    testing::Values(GeometryRow{"none", {}, nullptr, 0, 0, false},
                    GeometryRow{"plus", {"-g", "+10+20"}, nullptr, 10, 20, true},
                    GeometryRow{"corner", {"-g", "1x1-0-0"}, nullptr, 800 - 309, 600 - 387, true},
                    GeometryRow{"corner resource", {}, "-0-0", 800 - 309, 600 - 387, true},
                    GeometryRow{"mixed", {"-g", "+7-5"}, nullptr, 7, 600 - 5 - 387, true},
                    GeometryRow{"size only", {"-g", "200x100"}, nullptr, 0, 0, false},
                    GeometryRow{"size and position", {"-g", "200x100+30+40"}, nullptr, 30, 40, true},
                    GeometryRow{"resource", {}, "+50+60", 50, 60, true},
                    GeometryRow{"option over resource", {"-g", "+10+20"}, "+50+60", 10, 20, true}),
    [](const testing::TestParamInfo<GeometryRow>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so "corner
        // resource" becomes "corner_resource". The names must also stay unique within the suite.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });
