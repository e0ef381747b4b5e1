// The three fonts as the server's font path offers them: each by its name, the big one by its XLFD
// pattern when the bare name is unknown, "fixed" in place of a missing one, and the end of the
// program when not even "fixed" can be had.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"
#include "support/xserver.h"

#include "frontend/display_setup.h"
#include "frontend/drawing_core.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The server's full name (its FONT property) of a font; "" when it has none.
std::string full_name(Display* dpy, XFontStruct* font) {
    unsigned long atom = 0;
    if (font == nullptr || !XGetFontProperty(font, XA_FONT, &atom)) return "";
    char* name = XGetAtomName(dpy, static_cast<Atom>(atom));
    std::string text = name ? name : "";
    XFree(name);
    return text;
}

// The full name of the font the server gives for `name` on the test's own connection.
std::string server_name_of(Display* dpy, const char* name) {
    XFontStruct* font = XLoadQueryFont(dpy, name);
    std::string text = full_name(dpy, font);
    if (font) XFreeFont(dpy, font);
    return text;
}

// A font directory holding no font at all.
std::string empty_font_directory() {
    char dir[] = "/tmp/ciphrona-nofonts-XXXXXX";
    if (!mkdtemp(dir)) return "";
    std::FILE* index = std::fopen((std::string(dir) + "/fonts.dir").c_str(), "w");
    if (index) {
        std::fputs("0\n", index);
        std::fclose(index);
    }
    return dir;
}

void remove_font_directory(const std::string& dir) {
    unlink((dir + "/fonts.dir").c_str());
    rmdir(dir.c_str());
}

void set_font_path(Display* dpy, const std::vector<std::string>& path) {
    std::vector<char*> dirs;
    for (const std::string& d : path) dirs.push_back(const_cast<char*>(d.c_str()));
    XSetFontPath(dpy, dirs.data(), static_cast<int>(dirs.size()));
    XSync(dpy, False);
}

std::vector<std::string> font_path(Display* dpy) {
    int count = 0;
    char** dirs = XGetFontPath(dpy, &count);
    std::vector<std::string> path(dirs, dirs + count);
    XFreeFontPath(dirs);
    return path;
}

}  // namespace

TEST(Fonts, EachByItsNameElseFixed) {
    app_start();
    Display* dpy = test_display();
    ASSERT_EQ(server_name_of(dpy, FONT_NAMES[FONT_BIG]), "") << "the server knows the bare name after all";
    ASSERT_NE(server_name_of(dpy, BIG_FONT_PATTERN), "") << "the X fonts of 75 or 100 dpi are missing";
    // Start-up took the big font by its pattern and the other two by their names.
    EXPECT_EQ(full_name(frontend.connection, frontend.fonts[FONT_BIG]), server_name_of(dpy, BIG_FONT_PATTERN));
    EXPECT_EQ(full_name(frontend.connection, frontend.fonts[FONT_NORMAL]), server_name_of(dpy, "fixed"));
    EXPECT_EQ(full_name(frontend.connection, frontend.fonts[FONT_SMALL]), server_name_of(dpy, "6x10"));

    const std::vector<std::string> server_path = font_path(dpy);
    struct Row {
        const char* what;
        bool builtins_only;       // the font path holds the server's built-in fonts alone
        const char* name;
        const char* alternative;  // tried before "fixed", or null
        const char* expected;     // the name the test loads for comparison
    };
    const Row rows[] = {
        {"big font", false, FONT_NAMES[FONT_BIG], BIG_FONT_PATTERN, BIG_FONT_PATTERN},
        {"small font", false, FONT_NAMES[FONT_SMALL], nullptr, "6x10"},
        {"unknown font", false, "no-such-font", nullptr, "fixed"},
        {"unknown font and pattern", false, "no-such-font", "-*-no-such-family-*", "fixed"},
        {"big font, built-ins only", true, FONT_NAMES[FONT_BIG], BIG_FONT_PATTERN, "fixed"},
        {"small font, built-ins only", true, FONT_NAMES[FONT_SMALL], nullptr, "fixed"},
    };
    for (const Row& row : rows) {
        set_font_path(dpy, row.builtins_only ? std::vector<std::string>{"built-ins"} : server_path);
        XFontStruct* font = load_font(row.name, row.alternative);
        ASSERT_NE(font, nullptr) << row.what;
        std::string expected = server_name_of(dpy, row.expected);
        ASSERT_NE(expected, "") << row.what;
        EXPECT_EQ(full_name(frontend.connection, font), expected) << row.what;
        XFreeFont(frontend.connection, font);
    }
    set_font_path(dpy, server_path);
}

// The real program on a server whose font path is cut down before it starts.
TEST(Fonts, WithoutFixedTheProgramEnds) {
    const std::string help = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
    const std::string empty = empty_font_directory();
    ASSERT_NE(empty, "");
    struct Row {
        const char* what;
        std::string path;
        bool starts;       // the panel comes up (and is then stopped)
        std::string err;   // the start of standard error
    };
    const Row rows[] = {
        {"only the built-in fonts", "built-ins", true, ""},
        {"no font at all", empty, false, "couldn't get the default font.: "},
    };
    for (const Row& row : rows) {
        XServer server = start_xserver();
        Display* dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr) << row.what;
        set_font_path(dpy, {row.path});
        ChildProcess child = spawn_on(server, CIPHRONA_BINARY, {"-h", help});
        if (row.starts) {
            bool viewable = wait_until([&] {
                Window w = find_window_named(dpy, "ciphrona");
                XWindowAttributes attributes;
                return w != None && XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
            });
            EXPECT_TRUE(viewable) << row.what;
            kill(child.pid, SIGTERM);
        }
        RunResult r = wait_program(child);
        XCloseDisplay(dpy);
        stop_xserver(server);
        if (row.starts) {
            EXPECT_EQ(r.status, 128 + SIGTERM) << row.what;
            EXPECT_EQ(r.err, "") << row.what;
        } else {
            EXPECT_EQ(r.status, 1) << row.what;
            EXPECT_EQ(r.err.substr(0, row.err.size()), row.err) << row.what << ": " << r.err;
            // One line: the message, the system's error text and a newline.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << row.what << ": " << r.err;
        }
    }
    remove_font_directory(empty);
}
