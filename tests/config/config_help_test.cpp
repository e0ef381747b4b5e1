// Help files as fixtures: finding the file along PATH, and what "?" shows on the panel's pixels.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/program_drive.h"
#include "support/scratch_files.h"
#include "support/xserver.h"
#include "support/key_points.h"

#include "config/help.h"
#include "config/options.h"
#include "config/text_file.h"
#include "config/resource_file.h"
#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <X11/extensions/Xfixes.h>

using namespace std::string_literals;

namespace {

const char* const PROMPT = "Click LEFT or press any valid key.";

std::string make_directory() { return make_scratch_directory("ciphrona-help-"); }

void write_file(const std::string& path, const std::string& content) { write_scratch_file(path, content); }

// A directory whose absolute name has exactly `length` characters.
std::string directory_of_length(std::size_t length) { return scratch_directory_of_length("ciphrona-help-", length); }

// ---- Finding the help file ----

// Opens the help file as start-up does and returns its first line, or "none" with the message.
std::string found_help_file(const std::string& name, std::string* err) {
    if (help_file != nullptr) std::fclose(help_file);
    help_file = nullptr;
    testing::internal::CaptureStderr();
    find_help_file(name.c_str());
    *err = testing::internal::GetCapturedStderr();
    if (help_file == nullptr) return calc.help_count == 0 ? "none" : "none, but help_count " + std::to_string(calc.help_count);
    if (calc.help_count != 1) return "found, but help_count " + std::to_string(calc.help_count);
    char line[256] = "";
    if (std::fgets(line, sizeof line, help_file) == nullptr) return "(empty)";
    return line;
}

TEST(FindHelpFile, DirectlyOrAlongPath) {
    copy_text(options.program_name, "ciphrona");
    const std::string a = make_directory(), b = make_directory(), here = make_directory();
    mkdir((a + "/abs").c_str(), 0755);
    write_file(b + "/only-b.hel", "b\n");
    write_file(a + "/both.hel", "a\n");
    write_file(b + "/both.hel", "b\n");
    write_file(here + "/here.hel", "here\n");
    write_file(a + "/abs/x.hel", "a/abs\n");
    mkdir((a + "/dir.hel").c_str(), 0755);
    write_file(b + "/dir.hel", "b\n");
    // A candidate of exactly 255 characters is tried; one of 256 is passed over.
    const std::string fits = directory_of_length(255 - 1 - 5), too_long = directory_of_length(256 - 1 - 5);
    write_file(fits + "/f.hel", "fits\n");
    write_file(too_long + "/l.hel", "too long\n");
    const std::string deep = directory_of_length(300);
    write_file(deep + "/deep.hel", "deep\n");
    write_file(b + "/deep.hel", "b\n");
    ASSERT_EQ(chdir(here.c_str()), 0);
    const std::string relative_b = b.substr(1);  // from "/": reached through an empty PATH entry

    struct Row {
        const char* what;
        const char* path;  // nullptr: no PATH at all
        std::string name;
        std::string found;  // first line of the file opened, or "none"
    };
    const std::string ab = a + ":" + b, a_then_empty = a + ":", empty_then_a = ":" + a,
                      deep_then_b = deep + ":" + b;
    const std::vector<Row> rows = {
        {"opens directly", "", "here.hel", "here\n"},
        {"opens directly without PATH", nullptr, "here.hel", "here\n"},
        {"absolute name opens directly", "", b + "/both.hel", "b\n"},
        {"found in the second entry", ab.c_str(), "only-b.hel", "b\n"},
        {"first entry wins", ab.c_str(), "both.hel", "a\n"},
        {"not in any entry", ab.c_str(), "missing.hel", "none"},
        {"no PATH, not here", nullptr, "only-b.hel", "none"},
        {"an empty entry gives a leading slash", a_then_empty.c_str(), relative_b + "/only-b.hel", "b\n"},
        {"an empty first entry", empty_then_a.c_str(), relative_b + "/only-b.hel", "b\n"},
        {"PATH that is empty", "", relative_b + "/only-b.hel", "b\n"},
        {"absolute names are not searched", a.c_str(), "/abs/x.hel", "none"},
        {"a directory is no help file", ab.c_str(), "dir.hel", "b\n"},
        {"a directory given directly", "", b, "none"},
        {"the empty name", ab.c_str(), "", "none"},
        {"a candidate of 255 characters", fits.c_str(), "f.hel", "fits\n"},
        {"a candidate of 256 characters", too_long.c_str(), "l.hel", "none"},
        {"a long entry is passed over", deep_then_b.c_str(), "deep.hel", "b\n"},
        {"only in a long entry", deep.c_str(), "deep.hel", "none"},
        {"a long name", ab.c_str(), std::string(300, 'n'), "none"},
    };
    for (const Row& row : rows) {
        if (row.path != nullptr)
            setenv("PATH", row.path, 1);
        else
            unsetenv("PATH");
        std::string err;
        EXPECT_EQ(found_help_file(row.name, &err), row.found) << row.what;
        std::string message = row.found == "none" ? "ciphrona: Help file: " + row.name + " not found\r\n" : "";
        EXPECT_EQ(err, message) << row.what;
    }
}

// A help file that the user may not read counts as not found; along PATH the next entry is tried.
TEST(FindHelpFile, UnreadableFileIsPassedOver) {
    copy_text(options.program_name, "ciphrona");
    const std::string a = make_directory(), b = make_directory();
    write_file(a + "/help.hel", "a\n");
    write_file(b + "/help.hel", "b\n");
    chmod((a + "/help.hel").c_str(), 0);
    if (getuid() == 0) {
        uid_t stranger = 54321;
        while (getpwuid(stranger) != nullptr && stranger < 64000) stranger++;
        // The directories are handed over so that the fixture can still be removed at the end.
        for (const std::string& dir : {a, b})
            if (chown(dir.c_str(), stranger, stranger) != 0) GTEST_SKIP() << "cannot hand the fixture over";
        if (setuid(stranger) != 0) GTEST_SKIP() << "cannot leave root, who reads every file";
    }
    ASSERT_NE(access((a + "/help.hel").c_str(), R_OK), 0) << "the fixture is readable";
    struct Row {
        const char* what;
        std::string path, name, found;
    };
    const std::vector<Row> rows = {
        {"by its absolute name", b, a + "/help.hel", "none"},
        {"in the first PATH entry", a + ":" + b, "help.hel", "b\n"},
        {"in the only PATH entry", a, "help.hel", "none"},
    };
    for (const Row& row : rows) {
        setenv("PATH", row.path.c_str(), 1);
        std::string err;
        EXPECT_EQ(found_help_file(row.name, &err), row.found) << row.what;
        std::string message = row.found == "none" ? "ciphrona: Help file: " + row.name + " not found\r\n" : "";
        EXPECT_EQ(err, message) << row.what;
    }
}

TEST(FindHelpFile, NotFoundMessageFromTheProgram) {
    const std::string p = CIPHRONA_BINARY;
    RunResult r = run_program(p, {"-h", "/nonexistent-ciphrona/help.hel"}, {"DISPLAY"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, p + ": Help file: /nonexistent-ciphrona/help.hel not found\r\n" + p +
                         ": Couldn't open display \n");
}

// ---- The help display ----

struct Line {
    int y;
    std::string text;
};

// Where the panel differs from a help display of `lines` on the background of a palette slot: "" when
// it does not. The expected picture is drawn by the test itself, in the "fixed" font, black at x 5.
std::string help_display_difference(int background_slot, const std::vector<Line>& lines) {
    Display* dpy = test_display();
    XWindowAttributes attributes;
    XGetWindowAttributes(dpy, frontend.panel_window, &attributes);
    Pixmap pixmap = XCreatePixmap(dpy, frontend.panel_window, PANEL_WIDTH, PANEL_HEIGHT,
                                  static_cast<unsigned>(attributes.depth));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, slot_pixel(background_slot));
    XFillRectangle(dpy, pixmap, gc, 0, 0, PANEL_WIDTH, PANEL_HEIGHT);
    XFontStruct* font = XLoadQueryFont(dpy, "fixed");
    XSetFont(dpy, gc, font->fid);
    XSetForeground(dpy, gc, slot_pixel(PAL_BLACK));
    for (const Line& line : lines)
        XDrawString(dpy, pixmap, gc, 5, line.y, line.text.data(), static_cast<int>(line.text.size()));
    XImage* want = XGetImage(dpy, pixmap, 0, 0, PANEL_WIDTH, PANEL_HEIGHT, AllPlanes, ZPixmap);
    XImage* got = grab_panel();
    std::string difference;
    for (int y = 0; y < PANEL_HEIGHT && difference.empty(); y++)
        for (int x = 0; x < PANEL_WIDTH && difference.empty(); x++) {
            if (XGetPixel(got, x, y) == XGetPixel(want, x, y)) continue;
            difference = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            for (const Line& line : lines)
                if (y > line.y - font->ascent && y <= line.y + font->descent)
                    difference += " in the line at y " + std::to_string(line.y) + ": \"" + line.text + "\"";
        }
    XDestroyImage(want);
    XDestroyImage(got);
    XFreeFont(dpy, font);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    return difference;
}

// A help text of these lines, starting at y 15, with its prompt below.
std::vector<Line> help_text(const std::vector<std::string>& texts) {
    std::vector<Line> lines;
    int y = 15;
    for (const std::string& text : texts) {
        lines.push_back({y, text});
        y += 15;
    }
    lines.push_back({y + 25, PROMPT});
    return lines;
}

std::vector<Line> one_message(const char* message) { return {{15, message}, {40, PROMPT}}; }

int palette_of_key(int key) { return BUTTONS[find_button(key)].palette; }

// The panel's whole picture, to compare the calculator before and after a help display.
std::vector<unsigned long> panel_picture() {
    XImage* image = grab_panel();
    std::vector<unsigned long> pixels;
    for (int y = 0; y < PANEL_HEIGHT; y++)
        for (int x = 0; x < PANEL_WIDTH; x++) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The keypad part of a panel picture (below the display strip, which shows the operation "?").
std::vector<unsigned long> keypad_picture_of(const std::vector<unsigned long>& picture) {
    return std::vector<unsigned long>(picture.begin() + 45 * PANEL_WIDTH, picture.end());
}
std::vector<unsigned long> keypad_picture() { return keypad_picture_of(panel_picture()); }

const std::string VALID_HELP =
    "_ciphrona.help_\n"
    "intro, never shown\n"
    "_+   _\n"
    "plus line one\n"
    "plus line two\n"
    "_X   _\n"
    "times\n"
    "_=   _\n"
    "equals\n"
    "_?   _\n"
    "help of help\n"
    "_SCI _\n"
    "sci text\n"
    "_FIX _\n"
    "fix text\n"
    "_    _\n"
    "redraw text\n"
    "_7   _\n"
    "_-   _\n"
    "minus text\n"
    "_+   _\n"
    "a second plus section, never shown\n"
    "_A   _\n"
    "hex a text\n"
    "_/   _\n"
    "divide one\n"
    "_ a line with an underscore ends the text\n"
    "divide two\n"
    "_QUIT_\n"
    "quit text\n"
    "_x!  _\n"
    "last one\n"
    "last two, no newline";

TEST(HelpDisplay, ShowsTheSectionOfTheKey) {
    const std::string dir = make_directory();
    const std::string file = dir + "/help.hel";
    write_file(file, VALID_HELP);
    app_start({"-h", file});
    move_pointer(150, 15);  // typed keys go to the window under the pointer
    ASSERT_EQ(calc.help_count, 1);
    // The first "?" shows the help of "?" itself; a key dismisses it.
    press_keys("?");
    EXPECT_EQ(help_display_difference(palette_of_key('?'), help_text({"help of help"})), "");
    press_keys("1");
    ASSERT_EQ(calc.key_mode, '=');

    struct Row {
        const char* what;
        std::string content;  // the help file's content for this row
        std::string keys;     // pressed after "?"
        bool typed;           // through XTEST instead of press_button
        int background;       // palette slot
        std::vector<Line> lines;
    };
    const std::string big_line(5000, 'w');
    std::string many_lines = "_ciphrona.help_\n_+   _\n";
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; i++) {
        many_lines += "line " + std::to_string(i) + "\n";
        hundred.push_back("line " + std::to_string(i));
    }
    const int plus = palette_of_key('+');
    const std::vector<Row> rows = {
        {"a section of two lines", VALID_HELP, "+", false, plus, help_text({"plus line one", "plus line two"})},
        {"multiply", VALID_HELP, "x", false, palette_of_key('x'), help_text({"times"})},
        {"multiply pressed as X", VALID_HELP, "X", false, palette_of_key('x'), help_text({"times"})},
        {"multiply pressed as *", VALID_HELP, "*", false, palette_of_key('x'), help_text({"times"})},
        {"multiply typed as *", VALID_HELP, "*", true, palette_of_key('x'), help_text({"times"})},
        {"multiply typed as X", VALID_HELP, "X", true, palette_of_key('x'), help_text({"times"})},
        {"equals", VALID_HELP, "=", false, palette_of_key('='), help_text({"equals"})},
        {"Return typed", VALID_HELP, "\r", true, palette_of_key('='), help_text({"equals"})},
        {"an empty section", VALID_HELP, "7", false, palette_of_key('7'), help_text({})},
        {"the section after an empty one", VALID_HELP, "-", false, palette_of_key('-'), help_text({"minus text"})},
        {"a hexadecimal digit", VALID_HELP, "a", true, palette_of_key('a'), help_text({"hex a text"})},
        {"a line that begins with _ ends the text", VALID_HELP, "/", false, palette_of_key('/'),
         help_text({"divide one"})},
        {"QUIT explained, not run", VALID_HELP, "q", true, palette_of_key('q'), help_text({"quit text"})},
        {"QUIT typed as Q", VALID_HELP, "Q", true, palette_of_key('q'), help_text({"quit text"})},
        {"a section at the end of the file", VALID_HELP, "!", false, palette_of_key('!'),
         help_text({"last one", "last two, no newline"})},
        // The last line of the file without its newline is shown whole.
        {"a last line without a newline", "_ciphrona.help_\n_+   _\nplus, no newline", "+", false, plus,
         help_text({"plus, no newline"})},
        {"a last line of one character without a newline", "_ciphrona.help_\n_+   _\np", "+", false, plus,
         help_text({"p"})},
        {"the notation key as SCI", VALID_HELP, "\x0e", true, palette_of_key(CTRL_N), help_text({"sci text"})},
        {"Ctrl-L, a key without a face", VALID_HELP, "\x0c", true, PAL_WHITE, help_text({"redraw text"})},
        {"no section for the key", VALID_HELP, "S", false, palette_of_key('S'), one_message("No help for this item.")},
        {"a header with a trailing blank", "_ciphrona.help_ \n_+   _\nplus\n", "+", false, plus,
         one_message("Invalid help file given.")},
        {"a header with a carriage return", "_ciphrona.help_\r\n_+   _\r\nplus\r\n", "+", false, plus,
         one_message("Invalid help file given.")},
        {"another header", "_xcalc.help_\n_+   _\nplus\n", "+", false, plus, one_message("Invalid help file given.")},
        {"an empty file", "", "+", false, plus, one_message("Invalid help file given.")},
        {"a section line with a trailing blank", "_ciphrona.help_\n_+   _ \nplus\n", "+", false, plus,
         one_message("No help for this item.")},
        {"a section line with a carriage return", "_ciphrona.help_\n_+   _\r\nplus\n", "+", false, plus,
         one_message("No help for this item.")},
        {"a section line without its blanks", "_ciphrona.help_\n_+_\nplus\n", "+", false, plus,
         one_message("No help for this item.")},
        {"only the header", "_ciphrona.help_\n", "+", false, plus, one_message("No help for this item.")},
        {"a line longer than the line buffer", "_ciphrona.help_\n_+   _\n" + big_line + "\nend\n", "+", false, plus,
         help_text({big_line.substr(0, 4095), big_line.substr(4095), "end"})},
        {"a NUL byte ends a line's text", "_ciphrona.help_\n_+   _\nab\0cd\nend\n"s, "+", false, plus,
         help_text({"ab", "end"})},
        {"binary bytes are drawn as they are", "_ciphrona.help_\n_+   _\n\x80\xff\x01\x7f\nend\n", "+", false, plus,
         help_text({"\x80\xff\x01\x7f", "end"})},
        {"more lines than the panel holds", many_lines, "+", false, plus, help_text(hundred)},
    };
    for (const Row& row : rows) {
        write_file(file, row.content);
        press_keys("?");
        ASSERT_EQ(calc.pending_key, '?') << row.what;
        ASSERT_EQ(calc.key_mode, '=') << row.what << ": after a dismissal, ? waits for the key";
        if (row.typed)
            type_keys(row.keys);
        else
            press_keys(row.keys);
        EXPECT_EQ(calc.key_mode, '?') << row.what;
        EXPECT_EQ(help_display_difference(row.background, row.lines), "") << row.what;
        press_keys("1");
        EXPECT_EQ(calc.key_mode, '=') << row.what;
        EXPECT_EQ(calc.pending_key, 0) << row.what;
    }
    // The notation key's section follows its label.
    write_file(file, VALID_HELP);
    press_keys("\x0e");
    ASSERT_STREQ(BUTTONS[NOTATION_ROW].label, "FIX ");
    press_keys("?\x0e");
    EXPECT_EQ(help_display_difference(palette_of_key(CTRL_N), help_text({"fix text"})), "") << "FIX";
    press_keys("1\x0e");
}

TEST(HelpDisplay, QuestionMarkStateMachine) {
    const std::string dir = make_directory();
    const std::string file = dir + "/help.hel";
    write_file(file, VALID_HELP);
    app_start({"-h", file});
    move_pointer(150, 15);  // typed keys go to the window under the pointer
    const std::vector<unsigned long> calculator = panel_picture();

    // First "?": the help of "?" at once.
    press_keys("?");
    EXPECT_EQ(calc.pending_key, '?');
    EXPECT_EQ(calc.key_mode, '?');
    EXPECT_EQ(help_display_difference(palette_of_key('?'), help_text({"help of help"})), "");
    // Any key dismisses it and does nothing else; the calculator is back as it was.
    press_keys("5");
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_EQ(calc.help_count, 2);
    EXPECT_STREQ(calc.display, "0.00");
    EXPECT_TRUE(panel_picture() == calculator) << "the panel after the dismissal";
    // From now on "?" waits for the key to explain, and the panel stays.
    press_keys("?");
    EXPECT_EQ(calc.pending_key, '?');
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_TRUE(keypad_picture() == keypad_picture_of(calculator)) << "nothing is shown before the key";
    press_keys("+");
    EXPECT_EQ(help_display_difference(palette_of_key('+'), help_text({"plus line one", "plus line two"})), "");
    // A typed character that no key has leaves the text; a click anywhere dismisses it.
    type_keys("Z");
    EXPECT_EQ(calc.key_mode, '?');
    EXPECT_EQ(help_display_difference(palette_of_key('+'), help_text({"plus line one", "plus line two"})), "");
    click_at(2, 2);
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_EQ(calc.help_count, 3);
    EXPECT_TRUE(panel_picture() == calculator) << "the panel after a click";
    // "?" and then a click on a key face: that key's help. The "=" face is at key row 5, column 4.
    press_keys("?");
    click_at(key_x(4, 20), key_y(5, 40));
    EXPECT_EQ(help_display_difference(palette_of_key('='), help_text({"equals"})), "");
    type_keys("=");
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_STREQ(calc.display, "0.00");
}

// Whether the pointer that the server shows over the panel is the question mark: its visible pixels
// are exactly the set bits of the help pointer's picture.
bool help_pointer_shown() {
    Display* dpy = test_display();
    int event_base = 0, error_base = 0, major = 2, minor = 0;
    if (!XFixesQueryExtension(dpy, &event_base, &error_base) || !XFixesQueryVersion(dpy, &major, &minor)) {
        ADD_FAILURE() << "no XFIXES extension to read the pointer";
        return false;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(dpy);
    if (image == nullptr) return false;
    bool same = image->width == 16 && image->height == 16;
    for (int y = 0; y < 16 && same; y++)
        for (int x = 0; x < 16 && same; x++)
            same = ((image->pixels[y * 16 + x] >> 24) != 0) == ((CURSOR_BITS[y] & (0x8000 >> x)) != 0);
    XFree(image);
    return same;
}

// A user function whose keys end with "?" open leaves it open as typed keys would: a help text stays
// shown, untouched, until the next key or click dismisses it; a "?" waiting for its key goes on
// waiting under the help pointer. Afterwards typed keys and clicks work as before.
TEST(HelpDisplay, FunctionEndingInQuestionMark) {
    const std::string dir = make_directory();
    const std::string file = dir + "/help.hel";
    write_file(file, VALID_HELP);
    write_file(dir + "/" + RESOURCE_FILE_NAME, "f0 ?\nf1 ?+\n");
    setenv("HOME", dir.c_str(), 1);
    app_start({"-h", file});
    Display* dpy = test_display();
    const Window panel = frontend.panel_window;
    move_pointer(150, 15);  // typed keys go to the window under the pointer
    ASSERT_STREQ(calc.function_keys[0], "?");
    const std::vector<unsigned long> calculator = panel_picture();
    const std::vector<Line> help_of_help = help_text({"help of help"});
    const std::vector<Line> help_of_plus = help_text({"plus line one", "plus line two"});

    // Nothing dismissed yet: FUN 0 shows the help of "?" itself, and nothing is drawn over it.
    type_keys("\x06" "0");
    EXPECT_EQ(calc.pending_key, '?');
    EXPECT_EQ(calc.key_mode, '?');
    EXPECT_EQ(help_display_difference(palette_of_key('?'), help_of_help), "");
    EXPECT_TRUE(help_pointer_shown());
    // The next key dismisses it and does nothing else.
    type_keys("7");
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_STREQ(calc.display, "0.00");
    EXPECT_TRUE(panel_picture() == calculator) << "the panel after the dismissal";
    EXPECT_FALSE(help_pointer_shown());
    // A typed key is seen, and a click presses the face clicked, with its pressed look.
    type_keys("7");
    EXPECT_TRUE(display_shows(dpy, panel, "7"));
    // the "8" face: key row 2, column 3
    move_pointer(key_x(3, 20), key_y(2, 40));
    button_event(1, true);
    EXPECT_EQ(panel_pixel(key_x(3, 8), key_y(2, 29)), slot_pixel(PAL_WHITE)) << "the pressed look of 8";
    button_event(1, false);
    EXPECT_TRUE(display_shows(dpy, panel, "78"));
    EXPECT_EQ(panel_pixel(key_x(3, 8), key_y(2, 29)), slot_pixel(palette_of_key('8'))) << "8 released";
    move_pointer(150, 15);

    // Once help was dismissed, FUN 0 leaves "?" waiting for its key, under the help pointer.
    type_keys("\x06" "0");
    EXPECT_EQ(calc.pending_key, '?');
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_TRUE(help_pointer_shown());
    type_keys("+");
    EXPECT_EQ(help_display_difference(palette_of_key('+'), help_of_plus), "");
    click_at(2, 2);
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_EQ(calc.pending_key, 0);
    EXPECT_FALSE(help_pointer_shown());
    EXPECT_TRUE(display_shows(dpy, panel, "78.00")) << "the dismissal shows the value, as after typed keys";
    // FUN 1 names the key itself: its help text stays shown when the function ends.
    type_keys("\x06" "1");
    EXPECT_EQ(calc.key_mode, '?');
    EXPECT_EQ(help_display_difference(palette_of_key('+'), help_of_plus), "");
    click_at(2, 2);
    EXPECT_EQ(calc.key_mode, '=');
    type_keys("=");
    EXPECT_TRUE(display_shows(dpy, panel, "78.00"));
}

// The ways another client makes the server expose the panel: clearing it with an exposure, clearing a
// part of it, or a window of its own mapped over a part of it and taken away.
enum class Exposure { CLEARED, PART_CLEARED, WINDOW_OVER };

void expose_panel(Exposure how) {
    Display* dpy = test_display();
    const Window panel = frontend.panel_window;
    switch (how) {
        case Exposure::CLEARED: XClearArea(dpy, panel, 0, 0, 0, 0, True); break;
        case Exposure::PART_CLEARED: XClearArea(dpy, panel, 0, 0, 120, 60, True); break;
        case Exposure::WINDOW_OVER: {
            int x = 0, y = 0;
            panel_origin(dpy, panel, &x, &y);
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.background_pixel = slot_pixel(PAL_BLACK);
            Window over = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, 200, 100, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
            XMapRaised(dpy, over);
            XSync(dpy, False);
            XDestroyWindow(dpy, over);
            break;
        }
    }
    XSync(dpy, False);
}

// Whether the register window shows its heading: some black pixels where "Memory Registers" is drawn.
bool register_heading_shown() {
    XSync(frontend.connection, False);
    XImage* image = XGetImage(test_display(), frontend.register_window, 15, 8, 100, 16, AllPlanes, ZPixmap);
    bool heading = false;
    for (int y = 0; y < 16 && !heading; y++)
        for (int x = 0; x < 100 && !heading; x++) heading = XGetPixel(image, x, y) == slot_pixel(PAL_BLACK);
    XDestroyImage(image);
    return heading;
}

// An exposure while a help text covers the panel draws that help text again and changes nothing: the
// next key still only dismisses it, and the one after is entered. The register window, exposed at
// the same time, is repainted as ever, and nothing of a copy mark shows over the help text.
TEST(HelpDisplay, ExposureShowsTheHelpTextAgain) {
    const std::string dir = make_directory();
    const std::string file = dir + "/help.hel";
    write_file(file, VALID_HELP);
    app_start({"-h", file});
    Display* dpy = test_display();
    const Window panel = frontend.panel_window;
    press_keys("M");  // the register window, exposed with the panel
    ASSERT_TRUE(register_heading_shown());
    struct Row {
        const char* what;
        std::string content;  // the help file's content for this row
        std::string keys;     // pressed after "?"; none for the first "?", which explains itself
        int background;       // palette slot
        std::vector<Line> lines;
        Exposure exposure;
    };
    const int plus = palette_of_key('+');
    const std::vector<Row> rows = {
        {"the first help, of ? itself", VALID_HELP, "", palette_of_key('?'), help_text({"help of help"}),
         Exposure::CLEARED},
        {"a section of two lines", VALID_HELP, "+", plus, help_text({"plus line one", "plus line two"}),
         Exposure::WINDOW_OVER},
        {"a section at the end of the file", VALID_HELP, "!", palette_of_key('!'),
         help_text({"last one", "last two, no newline"}), Exposure::PART_CLEARED},
        {"a key without a face", VALID_HELP, "\x0c", PAL_WHITE, help_text({"redraw text"}), Exposure::CLEARED},
        {"no section for the key", VALID_HELP, "S", palette_of_key('S'), one_message("No help for this item."),
         Exposure::WINDOW_OVER},
        {"an invalid help file", "_xcalc.help_\n_+   _\nplus\n", "+", plus, one_message("Invalid help file given."),
         Exposure::PART_CLEARED},
    };
    for (const Row& row : rows) {
        reset_calculator();
        write_file(file, row.content);
        click_at(200, 15);  // copies the number: the display is marked
        ASSERT_TRUE(display_highlighted()) << row.what;
        press_keys("?" + row.keys);
        ASSERT_EQ(calc.key_mode, '?') << row.what;
        ASSERT_EQ(help_display_difference(row.background, row.lines), "") << row.what;
        const int help_count = calc.help_count, pending_key = calc.pending_key;
        XClearArea(dpy, frontend.register_window, 0, 0, 0, 0, True);
        expose_panel(row.exposure);
        ASSERT_NE(help_display_difference(row.background, row.lines), "") << row.what << ": nothing was exposed";
        ASSERT_FALSE(register_heading_shown()) << row.what << ": the register window was not exposed";
        app_pump();
        EXPECT_EQ(help_display_difference(row.background, row.lines), "") << row.what << ": after the exposure";
        EXPECT_TRUE(register_heading_shown()) << row.what;
        EXPECT_EQ(calc.key_mode, '?') << row.what;
        EXPECT_EQ(calc.pending_key, pending_key) << row.what;
        EXPECT_EQ(calc.help_count, help_count) << row.what;
        EXPECT_TRUE(help_pointer_shown()) << row.what;
        // The next key dismisses the help text and is not entered; the one after is.
        move_pointer(150, 15);  // typed keys go to the window under the pointer
        type_keys("7");
        EXPECT_EQ(calc.key_mode, '=') << row.what;
        EXPECT_EQ(calc.pending_key, 0) << row.what;
        EXPECT_STREQ(calc.display, "0.00") << row.what;  // still marked as copied: compared as text
        type_keys("8");
        EXPECT_TRUE(display_shows(dpy, panel, "8")) << row.what;
    }
}

// Each lookup reads the file within the read limit: a section that begins past it is not there,
// and a file that never ends answers "?" at once. The first lookup that reaches the limit says so
// on standard error, once for the run.
TEST(HelpDisplay, ReadsNoFurtherThanTheLimit) {
    const std::string dir = make_directory();
    const std::string file = dir + "/help.hel";
    write_file(file, VALID_HELP);
    testing::internal::CaptureStderr();
    app_start({"-h", file});
    move_pointer(150, 15);
    press_keys("?1");  // the first "?" explains itself; from now on "?" waits for its key
    ASSERT_EQ(calc.key_mode, '=');
    // The header, comment lines of 64 characters up to `bytes`, then `tail`.
    auto filled = [](long bytes, const std::string& tail) {
        std::string content = HELP_HEADER;
        const std::string comment = std::string(63, '-') + "\n";
        while (static_cast<long>(content.size() + comment.size()) <= bytes) content += comment;
        content += std::string(static_cast<std::size_t>(bytes) - content.size(), '-');
        content.back() = '\n';
        return content + tail;
    };
    const long limit = TEXT_FILE_READ_LIMIT;
    const int plus = palette_of_key('+');
    struct Row {
        const char* what;
        std::string content;
        long long hole;  // the file made this long by a hole after its content; 0: none
        std::vector<Line> lines;
    };
    const std::vector<Row> rows = {
        {"a section that ends at the limit", filled(limit - 12, "_+   _\nplus\n"), 0, help_text({"plus"})},
        {"a section line begun within the limit, its text past it", filled(limit - 3, "_+   _\nplus\n"), 0,
         help_text({})},
        {"a section line past the limit", filled(limit, "_+   _\nplus\n"), 0, one_message("No help for this item.")},
        {"the header and then a hole of terabytes", HELP_HEADER, 15LL << 40, one_message("No help for this item.")},
        // Its lines of NUL bytes read as empty lines until the panel is full; the prompt falls below it.
        {"a section and then a hole", "_ciphrona.help_\n_+   _\nplus\n", 15LL << 40, {{15, "plus"}}},
        {"a second lookup in the same hole", HELP_HEADER, 15LL << 40, one_message("No help for this item.")},
    };
    for (const Row& row : rows) {
        if (row.hole != 0)
            ASSERT_NE(write_sparse_file(file, row.content, row.hole), 0) << row.what;
        else
            write_file(file, row.content);
        press_keys("?+");
        EXPECT_EQ(calc.key_mode, '?') << row.what;
        EXPECT_EQ(help_display_difference(plus, row.lines), "") << row.what;
        press_keys("1");
        EXPECT_EQ(calc.key_mode, '=') << row.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ciphrona: Help file: " + file + " is longer than 1 MiB, the rest is ignored\n");
}

TEST(HelpDisplay, WithoutHelpFileEveryQuestionMarkSaysSo) {
    testing::internal::CaptureStderr();
    app_start({"-h", "/nonexistent-ciphrona/help.hel"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ciphrona: Help file: /nonexistent-ciphrona/help.hel not found\r\n");
    EXPECT_EQ(calc.help_count, 0);
    const std::vector<unsigned long> calculator = panel_picture();
    const std::vector<Line> message = {{20, "No help file found."}, {45, PROMPT}};
    for (const char* dismiss : {"5", "+", "?"}) {
        press_keys("?");
        EXPECT_EQ(calc.key_mode, '?') << "dismissed with " << dismiss;
        EXPECT_EQ(help_display_difference(PAL_WHITE, message), "") << "dismissed with " << dismiss;
        // An exposure shows the message again and leaves help as it was.
        expose_panel(Exposure::CLEARED);
        app_pump();
        EXPECT_EQ(calc.key_mode, '?') << "exposed, then dismissed with " << dismiss;
        EXPECT_EQ(help_display_difference(PAL_WHITE, message), "") << "exposed, then dismissed with " << dismiss;
        press_keys(dismiss);
        EXPECT_EQ(calc.key_mode, '=') << "dismissed with " << dismiss;
        EXPECT_EQ(calc.help_count, 0) << "dismissed with " << dismiss;
        EXPECT_TRUE(panel_picture() == calculator) << "dismissed with " << dismiss;
    }
}

// The help file that the program ships: a section for every key face, each fitting the panel.
TEST(ShippedHelpFile, ExplainsEveryKeyAndFitsThePanel) {
    const std::string path = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line + "\n", HELP_HEADER);
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    while (std::getline(in, line)) {
        if (line[0] == '_')
            sections.push_back({line, {}});
        else if (!sections.empty())
            sections.back().second.push_back(line);
    }
    auto section_of = [&](const std::string& label) -> const std::vector<std::string>* {
        for (const auto& s : sections)
            if (s.first == "_" + label + "_") return &s.second;
        return nullptr;
    };
    std::vector<std::string> labels;
    for (int row = 0; row < FACE_ROWS; row++) labels.push_back(BUTTONS[row].label);
    labels.push_back(BUTTONS[NOTATION_ROW].label == std::string("SCI ") ? "FIX " : "SCI ");
    labels.push_back(BUTTONS[find_button(CTRL_L)].label);  // Ctrl-L, the one keyboard-only row with a label of its own
    for (const std::string& label : labels) {
        const std::vector<std::string>* text = section_of(label);
        ASSERT_NE(text, nullptr) << "no section for \"" << label << "\"";
        EXPECT_GE(text->size(), 2u) << "\"" << label << "\"";
        // With its prompt, a text must stay well inside the 387-pixel panel.
        EXPECT_LE(text->size(), 20u) << "\"" << label << "\"";
        for (const std::string& t : *text) EXPECT_LE(t.size(), 50u) << "\"" << label << "\": " << t;
        if (!text->empty()) {
            EXPECT_FALSE(text->back().empty()) << "\"" << label << "\" ends in a blank line";
        }
    }
    EXPECT_EQ(sections.size(), labels.size()) << "sections of labels that no key has";
}

}  // namespace
