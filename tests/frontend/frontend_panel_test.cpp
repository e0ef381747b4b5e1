// What the panel shows on a 24-bit colour screen: the display strip, key faces, shading, the pressed look,
// KEYS, MEM, Ctrl-L, the collapsing of exposures, and events taken in ahead of errors.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"
#include "support/key_points.h"

#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "engine/frontend_api.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <poll.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Pixels of a region of the panel, compared with a reference pixmap of the test's own.
struct Area {
    int x, y, width, height;
};

// Count the pixels of `region` in which the panel differs from `reference` (a pixmap of region's size).
int differing_pixels(Pixmap reference, const Area& region) {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    XImage* got = XGetImage(dpy, frontend.panel_window, region.x, region.y, static_cast<unsigned>(region.width),
                            static_cast<unsigned>(region.height), AllPlanes, ZPixmap);
    XImage* want = XGetImage(dpy, reference, 0, 0, static_cast<unsigned>(region.width),
                             static_cast<unsigned>(region.height), AllPlanes, ZPixmap);
    int differing = 0;
    for (int y = 0; y < region.height; y++)
        for (int x = 0; x < region.width; x++)
            if (XGetPixel(got, x, y) != XGetPixel(want, x, y)) differing++;
    XDestroyImage(got);
    XDestroyImage(want);
    return differing;
}

// A pixmap of region's size filled with a palette colour, and a GC of the test's own to draw on it.
struct Reference {
    Pixmap pixmap;
    GC gc;
};

Reference make_reference(const Area& region, int fill_slot) {
    Display* dpy = test_display();
    Reference r;
    r.pixmap = XCreatePixmap(dpy, DefaultRootWindow(dpy), static_cast<unsigned>(region.width),
                             static_cast<unsigned>(region.height),
                             static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
    r.gc = XCreateGC(dpy, r.pixmap, 0, nullptr);
    XSetForeground(dpy, r.gc, frontend.palette_pixels[fill_slot]);
    XFillRectangle(dpy, r.pixmap, r.gc, 0, 0, static_cast<unsigned>(region.width),
                   static_cast<unsigned>(region.height));
    return r;
}

void reference_text(const Reference& r, const char* font_name, int x, int y, const std::string& text) {
    Display* dpy = test_display();
    XFontStruct* font = XLoadQueryFont(dpy, font_name);
    ASSERT_NE(font, nullptr) << font_name;
    XSetFont(dpy, r.gc, font->fid);
    XSetForeground(dpy, r.gc, frontend.palette_pixels[PAL_BLACK]);
    XDrawString(dpy, r.pixmap, r.gc, x, y, text.data(), static_cast<int>(text.size()));
    XFreeFont(dpy, font);
}

void free_reference(const Reference& r) {
    XFreeGC(test_display(), r.gc);
    XFreePixmap(test_display(), r.pixmap);
}

// The big font as the program should find it: the bare name, else the XLFD pattern, else "fixed".
const char* big_font_name() {
    Display* dpy = test_display();
    for (const char* name : {"helvetica-bold-14", "-*-helvetica-bold-r-normal--14-*-*-*-*-*-iso8859-1"}) {
        XFontStruct* font = XLoadQueryFont(dpy, name);
        if (font) {
            XFreeFont(dpy, font);
            return name;
        }
    }
    return "fixed";
}

// Sample points of a face's fill that no label reaches.
int upper_fill_x(int c) { return key_x(c, 3); }
int upper_fill_y(int r) { return key_y(r, 3); }
int lower_fill_x(int c) { return key_x(c, 36); }
int lower_fill_y(int r) { return key_y(r, 28); }


// Black pixels in the lower face's label area of key (r, c).
int label_pixels_on_lower_face(int r, int c) {
    Display* dpy = test_display();
    XSync(frontend.connection, False);
    XImage* image = XGetImage(dpy, frontend.panel_window, key_x(c, 7), key_y(r, 28), 30, 17, AllPlanes, ZPixmap);
    int count = 0;
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 30; x++)
            if (XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK]) count++;
    XDestroyImage(image);
    return count;
}

}  // namespace

TEST(PanelDrawing, DisplayStripShowsTheItemTexts) {
    app_start();
    struct Row {
        const char* display;
        const char* op;
        bool hyp, inv;
    };
    // Long texts followed by short ones: each change must erase the old text where it stood.
    const Row rows[] = {
        {"0.", "", false, false},
        {"12345678901234567890123456789012", "+   ", true, false},
        {"-1.25e-12", "STO ", false, true},
        {"0.00", "", false, false},
        {"10110.1", "CLR", true, true},
    };
    const Area strip{0, 0, PANEL_WIDTH, DISPLAY_STRIP_HEIGHT};
    for (const Row& row : rows) {
        show_item(ITEM_DISPLAY, row.display);
        show_item(ITEM_OP, row.op);
        show_item(ITEM_HYP, row.hyp ? "HYP " : "    ");
        show_item(ITEM_INV, row.inv ? "INV " : "    ");
        app_pump();
        Reference ref = make_reference(strip, PAL_WHITE);
        int x = (32 - static_cast<int>(std::strlen(row.display))) * 6 + 105;
        reference_text(ref, "fixed", x, 15, row.display);
        reference_text(ref, "6x10", 10, 27, "DEC");
        reference_text(ref, "6x10", 59, 27, "DEG");
        reference_text(ref, "6x10", 108, 27, "FIX");
        reference_text(ref, "6x10", 157, 27, row.hyp ? "HYP " : "    ");
        reference_text(ref, "6x10", 206, 27, row.inv ? "INV " : "    ");
        reference_text(ref, "6x10", 255, 27, row.op);
        EXPECT_EQ(differing_pixels(ref.pixmap, strip), 0) << "display: " << row.display;
        free_reference(ref);
        EXPECT_STREQ(ITEM_SLOTS[ITEM_DISPLAY].text, row.display);
    }
    // The rule under the strip.
    EXPECT_EQ(panel_rgb(150, 30), palette_rgb(PAL_BLACK));
    EXPECT_EQ(panel_rgb(150, 34), palette_rgb(PAL_GREY));
}

TEST(PanelDrawing, KeyFacesInTheirPaletteColours) {
    app_start();
    struct Row {
        const char* name;
        int r, c, face, slot;
    };
    const Row rows[] = {
        {"EXCH", 0, 0, 0, 6}, {"CON", 0, 0, 1, 5},  {"BIN", 0, 1, 0, 3},  {"e^x", 2, 2, 0, 2},
        {"7", 2, 2, 1, 9},    {"OR", 2, 0, 0, 7},   {"SIN", 2, 1, 1, 4},  {"&32", 1, 0, 0, 11},
        {"=", 5, 4, 1, 12},   {"DEG", 5, 2, 0, 1},  {"d", 0, 2, 1, 10},   {"ABS", 5, 5, 0, 11},
    };
    for (const Row& row : rows) {
        int x = row.face == FACE_UPPER ? upper_fill_x(row.c) : lower_fill_x(row.c);
        int y = row.face == FACE_UPPER ? upper_fill_y(row.r) : lower_fill_y(row.r);
        EXPECT_EQ(panel_rgb(x, y), palette_rgb(row.slot)) << "face: " << row.name << " got "
                                                          << to_string(panel_rgb(x, y));
    }
    // Outlines are black, the gaps between keys show the grey panel.
    EXPECT_EQ(panel_rgb(10, 60), palette_rgb(PAL_BLACK));
    EXPECT_EQ(panel_rgb(56, 60), palette_rgb(PAL_GREY));
    // A face's frame: the white line just inside its outline.
    EXPECT_EQ(panel_rgb(11, 60), palette_rgb(PAL_WHITE));
}

TEST(PanelDrawing, DigitKeysShadedForTheBase) {
    app_start();
    struct Row {
        int base;
        char digit;
        int slot;
        bool labelled;
    };
    const Row rows[] = {
        {BASE_DEC, '9', PAL_DEC_DIGIT, true}, {BASE_DEC, 'a', PAL_GREY, false},   {BASE_DEC, 'f', PAL_GREY, false},
        {BASE_BIN, '1', PAL_DEC_DIGIT, true}, {BASE_BIN, '2', PAL_GREY, false},   {BASE_BIN, 'c', PAL_GREY, false},
        {BASE_OCT, '7', PAL_DEC_DIGIT, true}, {BASE_OCT, '8', PAL_GREY, false},   {BASE_HEX, 'a', PAL_HEX_DIGIT, true},
        {BASE_HEX, 'f', PAL_HEX_DIGIT, true}, {BASE_HEX, '0', PAL_DEC_DIGIT, true}, {BASE_DEC, 'e', PAL_GREY, false},
    };
    for (const Row& row : rows) {
        shade_keys_for_base(row.base);
        app_pump();
        int e = find_button(row.digit);
        ASSERT_GE(e, 0);
        KeyPosition key = position_of(e);
        int r = key.key_row, c = key.column;
        ASSERT_EQ(key.face, FACE_LOWER) << "digit: " << row.digit;
        EXPECT_EQ(BUTTONS[e].palette, row.slot) << "digit: " << row.digit << " base " << row.base;
        EXPECT_EQ(panel_rgb(lower_fill_x(c), lower_fill_y(r)), palette_rgb(row.slot))
            << "digit: " << row.digit << " base " << row.base;
        EXPECT_EQ(label_pixels_on_lower_face(r, c) > 0, row.labelled) << "digit: " << row.digit << " base " << row.base;
    }
    shade_keys_for_base(BASE_DEC);
}

TEST(PanelDrawing, PressedLookWhileAButtonIsHeld) {
    app_start();
    struct Row {
        const char* name;
        int r, c, face;
        Rgb held_box, normal_box;
    };
    const Row rows[] = {
        {"e^x upper", 2, 2, FACE_UPPER, palette_rgb(PAL_BLACK), palette_rgb(2)},
        {"7 lower", 2, 2, FACE_LOWER, palette_rgb(PAL_WHITE), palette_rgb(9)},
        {"ABS upper", 5, 5, FACE_UPPER, palette_rgb(PAL_BLACK), palette_rgb(11)},
        {"CON lower", 0, 0, FACE_LOWER, palette_rgb(PAL_WHITE), palette_rgb(5)},
    };
    for (const Row& row : rows) {
        reset_calculator();
        int x = key_x(row.c, 20), y = key_y(row.r, row.face == FACE_UPPER ? 10 : 40);
        // A corner of the pressed-look box, clear of the label.
        int box_x = key_x(row.c, 7), box_y = key_y(row.r, row.face == FACE_UPPER ? 6 : 28);
        move_pointer(x, y);
        button_event(1, true);
        EXPECT_EQ(input.held_button, EV_LEFT_DOWN) << row.name;
        EXPECT_EQ(panel_rgb(box_x, box_y), row.held_box) << row.name;
        // The label is drawn in the opposite colour inside the box.
        Display* dpy = test_display();
        XImage* image = XGetImage(dpy, frontend.panel_window, key_x(row.c, 6), key_y(row.r, row.face ? 27 : 5),
                                  32, 19, AllPlanes, ZPixmap);
        int label = 0;
        unsigned long label_pixel = row.face == FACE_UPPER ? frontend.palette_pixels[PAL_WHITE]
                                                           : frontend.palette_pixels[PAL_BLACK];
        for (int yy = 1; yy < 18; yy++)
            for (int xx = 1; xx < 31; xx++)
                if (XGetPixel(image, xx, yy) == label_pixel) label++;
        XDestroyImage(image);
        EXPECT_GT(label, 5) << row.name;
        button_event(1, false);
        EXPECT_EQ(input.held_button, 0) << row.name;
        EXPECT_EQ(panel_rgb(box_x, box_y), row.normal_box) << row.name;
    }
    reset_calculator();
}

TEST(PanelDrawing, KeysShowsKeyCharactersAndBack) {
    app_start();
    struct Row {
        int row;
        const char* text;  // with KEYS on
    };
    const Row rows[] = {
        {39, "^c  "}, {29, "7   "}, {22, "del "}, {23, "bsp "}, {0, "^e  "}, {10, "^n  "}, {24, "|   "}, {35, "x   "},
    };
    press_keys("K");
    EXPECT_EQ(calc.key_labels_shown, 1);
    for (const Row& row : rows) {
        char text[5];
        key_label_text(row.row, text);
        EXPECT_STREQ(text, row.text) << "row: " << row.row;
    }
    // COS's lower face reads "^c" in the normal font at x offset 14; the 7 key "7" in the big font at 16.
    struct Face {
        int row;
        const char* font;
        int x_offset, y_offset;
        const char* text;
    };
    const Face faces[] = {{39, "fixed", 14, 0, "^c  "}, {29, nullptr, 16, 4, "7   "}, {23, "fixed", 9, 0, "bsp "}};
    for (const Face& face : faces) {
        int r = position_of(face.row).key_row, c = position_of(face.row).column;
        Area box{key_x(c, 6), key_y(r, 27), 32, 19};
        Reference ref = make_reference(Area{0, 0, 32, 19}, PAL_WHITE);
        XSetForeground(test_display(), ref.gc, frontend.palette_pixels[BUTTONS[face.row].palette]);
        XFillRectangle(test_display(), ref.pixmap, ref.gc, 1, 1, 30, 17);
        reference_text(ref, face.font ? face.font : big_font_name(), key_x(c, 0) + face.x_offset - box.x,
                       key_y(r, 0) + 40 + face.y_offset - box.y, face.text);
        EXPECT_EQ(differing_pixels(ref.pixmap, box), 0) << "row: " << face.row;
        free_reference(ref);
    }
    press_keys("K");
    EXPECT_EQ(calc.key_labels_shown, 0);
    char text[5];
    key_label_text(39, text);
    EXPECT_STREQ(text, "COS ");
    // The COS face reads its name again: "COS " has one space, so x offset 9.
    Area box{key_x(1, 6), key_y(3, 27), 32, 19};
    Reference ref = make_reference(Area{0, 0, 32, 19}, PAL_WHITE);
    XSetForeground(test_display(), ref.gc, frontend.palette_pixels[4]);
    XFillRectangle(test_display(), ref.pixmap, ref.gc, 1, 1, 30, 17);
    reference_text(ref, "fixed", key_x(1, 0) + 9 - box.x, key_y(3, 40) - box.y, "COS ");
    EXPECT_EQ(differing_pixels(ref.pixmap, box), 0);
    free_reference(ref);
}

TEST(PanelDrawing, MemShowsAndHidesTheRegisterWindow) {
    app_start();
    Display* dpy = test_display();
    auto map_state = [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(dpy, frontend.register_window, &attributes);
        return attributes.map_state;
    };
    EXPECT_EQ(map_state(), IsUnmapped);
    press_keys("M");
    EXPECT_EQ(calc.registers_shown, 1);
    EXPECT_EQ(map_state(), IsViewable);
    // Its exposure painted the heading and ten lines in black on white.
    XImage* image = XGetImage(dpy, frontend.register_window, 0, 0, PANEL_WIDTH, REGISTER_WINDOW_HEIGHT, AllPlanes,
                              ZPixmap);
    int heading = 0, lines = 0;
    for (int y = 8; y < 24; y++)
        for (int x = 15; x < 120; x++)
            if (XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK]) heading++;
    for (int y = 28; y < 185; y++)
        for (int x = 15; x < 22; x++)
            if (XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK]) lines++;
    EXPECT_EQ(XGetPixel(image, 300, 190), frontend.palette_pixels[PAL_WHITE]);
    XDestroyImage(image);
    EXPECT_GT(heading, 50);
    EXPECT_GT(lines, 50);
    press_keys("M");
    EXPECT_EQ(calc.registers_shown, 0);
    EXPECT_EQ(map_state(), IsUnmapped);
}

TEST(PanelDrawing, RegisterPaintingLeavesTheEntryAlone) {
    app_start();
    calc.registers_shown = 1;
    struct Row {
        int new_entry, point_typed, exponent_entry;
        double register4;
        bool error_after;  // a register that is not finite still puts the calculator in the error state
    };
    const Row rows[] = {
        {0, 1, 1, 12.5, false},     {1, 0, 0, 12.5, false},      {0, 0, 1, -3, false},
        {0, 1, 0, INFINITY, true}, {0, 1, 1, NAN, true},
    };
    for (const Row& row : rows) {
        calc.error = 0;
        calc.new_entry = row.new_entry;
        calc.point_typed = row.point_typed;
        calc.exponent_entry = row.exponent_entry;
        calc.registers[4] = row.register4;
        paint_registers();
        EXPECT_EQ(calc.new_entry, row.new_entry) << "register: " << row.register4;
        EXPECT_EQ(calc.point_typed, row.point_typed) << "register: " << row.register4;
        EXPECT_EQ(calc.exponent_entry, row.exponent_entry) << "register: " << row.register4;
        EXPECT_EQ(calc.error != 0, row.error_after) << "register: " << row.register4;
    }
    calc.registers[4] = 0;
    calc.registers_shown = 0;
}

TEST(PanelDrawing, CtrlLRedrawsThePanel) {
    app_start();
    Display* dpy = test_display();
    // Wipe part of the keypad without an exposure, as if its contents were lost.
    XClearArea(dpy, frontend.panel_window, 0, 40, 200, 100, False);
    XSync(dpy, False);
    EXPECT_EQ(panel_rgb(upper_fill_x(0), upper_fill_y(0)), palette_rgb(PAL_WHITE));
    move_pointer(150, 15);  // keys go to the window under the pointer
    type_keys(std::string(1, CTRL_L));
    EXPECT_EQ(panel_rgb(upper_fill_x(0), upper_fill_y(0)), palette_rgb(6));
    EXPECT_EQ(panel_rgb(56, 60), palette_rgb(PAL_GREY));
}

TEST(PanelDrawing, ABurstOfExposuresIsOneRepaint) {
    app_start();
    Display* dpy = test_display();
    Display* program = frontend.connection;
    auto queued_exposures = [&] {
        XSync(dpy, False);
        XSync(program, False);
        int count = 0;
        XEvent event;
        std::vector<XEvent> kept;
        while (XCheckMaskEvent(program, ExposureMask, &event)) {
            kept.push_back(event);
            count++;
        }
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) XPutBackEvent(program, &*it);
        return count;
    };
    struct Row {
        int panel_pieces, register_pieces;
        bool registers_shown;
        int expected_code;
        bool heading_after;  // the register window shows its heading after the burst
    };
    // Clearing the register window wipes its heading; only a repaint brings it back.
    const Row rows[] = {
        {5, 0, false, EV_PANEL_EXPOSED, true},
        {1, 0, false, EV_PANEL_EXPOSED, true},
        {3, 4, true, EV_PANEL_EXPOSED, true},
        {0, 3, true, EV_NONE, true},
        {0, 3, false, EV_NONE, false},
        {2, 1, false, EV_PANEL_EXPOSED, false},
    };
    press_keys("M");  // map the register window so that it can be exposed
    app_pump();
    for (const Row& row : rows) {
        calc.registers_shown = row.registers_shown ? 1 : 0;
        for (int i = 0; i < row.panel_pieces; i++)
            XClearArea(dpy, frontend.panel_window, 20 * i, 100, 20, 20, True);
        for (int i = 0; i < row.register_pieces; i++)
            XClearArea(dpy, frontend.register_window, 0, 0, 0, 0, True);
        ASSERT_EQ(queued_exposures(), row.panel_pieces + row.register_pieces) << "pieces: " << row.panel_pieces;
        int code = next_event();
        EXPECT_EQ(code, row.expected_code) << "pieces: " << row.panel_pieces << "+" << row.register_pieces;
        // One call took the whole burst.
        EXPECT_EQ(queued_exposures(), 0) << "pieces: " << row.panel_pieces << "+" << row.register_pieces;
        XImage* image = XGetImage(dpy, frontend.register_window, 15, 8, 100, 16, AllPlanes, ZPixmap);
        bool heading = false;
        for (int y = 0; y < 16 && !heading; y++)
            for (int x = 0; x < 100 && !heading; x++)
                heading = XGetPixel(image, x, y) == frontend.palette_pixels[PAL_BLACK];
        XDestroyImage(image);
        EXPECT_EQ(heading, row.heading_after) << "pieces: " << row.panel_pieces << "+" << row.register_pieces;
        dispatch_event(code);
        app_pump();
        EXPECT_EQ(panel_rgb(upper_fill_x(0), upper_fill_y(0)), palette_rgb(6));
    }
}

// Errors alone on the connection, after an event already taken in (drawing on a window another
// client destroyed earns a stream of them): asking whether an event is queued answers at once,
// and the event taken in is still the next one. Waiting for an event there would have left it
// unhandled until some other event came.
TEST(PanelDrawing, ErrorsAloneAfterAQueuedEventDoNotHoldItBack) {
    XInitThreads();
    app_start();
    Display* dpy = test_display();
    Display* program = frontend.connection;
    // A window of the program's, destroyed: its errors are passed over as those of a window gone.
    Window gone = XCreateSimpleWindow(program, DefaultRootWindow(program), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(program, gone);
    XSync(program, False);
    note_window_gone(gone);

    const Atom marker = XInternAtom(dpy, "CIPHRONA_QUEUE_TEST", False);
    auto send_message = [&](Display* from, long number) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = frontend.panel_window;
        message.xclient.message_type = marker;
        message.xclient.format = 32;
        message.xclient.data.l[0] = number;
        XSendEvent(from, frontend.panel_window, False, NoEventMask, &message);
        XSync(from, False);
    };
    send_message(dpy, 1);
    pollfd connection{ConnectionNumber(program), POLLIN, 0};
    ASSERT_EQ(poll(&connection, 1, 5000), 1) << "the message did not arrive";
    ASSERT_TRUE(events_queued());  // taken in: nothing is left to read
    XClearWindow(program, gone);
    XFlush(program);
    ASSERT_EQ(poll(&connection, 1, 5000), 1) << "the error did not arrive";

    // Should the question wait, a second client ends the wait after a while with a message of its own.
    bool queued = false;
    const bool rescued = needed_rescue([&] { queued = events_queued(); },
                                       [&] {
                                           Display* other = XOpenDisplay(app_server().display.c_str());
                                           send_message(other, 2);
                                           XCloseDisplay(other);
                                       },
                                       3000);
    EXPECT_TRUE(queued);
    EXPECT_FALSE(rescued) << "the question waited for another event";
    XEvent next{};
    ASSERT_TRUE(peek_next_event(&next));
    EXPECT_EQ(next.type, ClientMessage);
    EXPECT_EQ(next.xclient.data.l[0], 1);
    app_pump();
}
