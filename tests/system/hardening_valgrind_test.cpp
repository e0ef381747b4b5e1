// A scripted session of the real program under valgrind's memcheck: no invalid access and no use
// of an uninitialised value anywhere in it, the X library included (no suppressions). Leaks are
// not checked: the program frees nothing before it ends, by design. (The sanitizer build skips this: its program is
// instrumented already and does not run under valgrind.)
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/build_kind.h"
#include "support/program_drive.h"
#include "support/window_props.h"
#include "support/xserver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

TEST(HardeningValgrind, ScriptedSessionHasNoMemoryErrors) {
#ifdef CIPHRONA_SANITIZED
    GTEST_SKIP() << "the sanitizer build's program does not run under valgrind";
#else
    XServer server = start_xserver("800x600x24");
    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    std::string home = "/tmp/ciphrona-valgrind-XXXXXX";
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    // A resource file with a user function, a constant and a register.
    std::FILE* res = std::fopen((home + "/xciphron.res").c_str(), "w");
    ASSERT_NE(res, nullptr);
    std::fputs("c1 1.5 one and a half\nf2 2x3=\\f3\nf3 +1=\nr4 10\n", res);
    std::fclose(res);
    ChildProcess child = spawn_on(
        server, "/usr/bin/valgrind",
        {"--tool=memcheck", "--error-exitcode=99", "--leak-check=no", "--track-origins=yes", "--num-callers=30",
         CIPHRONA_BINARY, "-a", "2", "-h",
         CIPHRONA_SOURCE_DIR "/data/ciphrona.hel"},
        {"HOME=" + home});
    Window panel = wait_for_window_named(dpy, "ciphrona", 120000);
    ASSERT_NE(panel, static_cast<Window>(None));
    ASSERT_TRUE(wait_until([&] { return display_shows(dpy, panel, "0.00"); }, 60000));

    struct Step {
        std::string keys, expected;
    };
    const Step steps[] = {
        {"2+3=", "5.00"},
        {"\x7f" "1/0=", "div: OVERFLOW error"},
        {"\x7f" "\x06" "2", "7.00"},        // FUN 2: 2x3= then FUN 3: +1=
        {"\x7f" "#1", "1.50"},              // CON 1 from the resource file
        {"r4", "10.00"},                    // RCL 4 from the resource file
        {"Hff" "D", "255.00"},              // hexadecimal entry, back to decimal
        {"A5" "\x0e" "A2" "\x0e", "255.00"},  // accuracy and notation there and back
        {"\x7f" "30\x13", "0.50"},          // SIN 30 in degrees
        {"\x7f" "E3C", "1.00e-03"},        // exponent entry, its sign flipped
        {"\x7f" "1.5E3=", "1500.00"},      // exponent entry
        {"\x7f" "123" "\x08" "=", "12.00"},  // bsp
        {"\x7f" "5s3" "Ms+3" "r3M", "10.00"},  // STO 3, register window, STO + 3, RCL 3
        {"\x7f" "K" "K" "\x0c" "4!", "24.00"},  // KEYS twice, redraw, factorial
        {"??" "?" "x" "\x7f" "\x7f" "9=", "9.00"},  // help texts shown and dismissed
    };
    for (const Step& step : steps) ASSERT_TRUE(type_and_expect(dpy, panel, step.keys, step.expected, 60000));
    // Clicks with each button (the right one offers no digit menu on these keys).
    focus_window(dpy, panel);
    fake_character(dpy, 0x7f);
    const char clicks[] = "7+1=";
    for (int i = 0; clicks[i]; i++) ASSERT_TRUE(click_key(dpy, panel, clicks[i], i % 3 + 1));
    EXPECT_TRUE(type_and_expect(dpy, panel, "", "8.00", 60000));

    focus_window(dpy, panel);
    fake_character(dpy, 'q');
    XSync(dpy, False);
    RunResult result = wait_program(child, 120);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << result.err;
    XCloseDisplay(dpy);
    stop_xserver(server);
    std::system(("rm -rf '" + home + "'").c_str());
#endif
}
