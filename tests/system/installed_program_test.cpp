// The program as installed (by install_test.sh, into a private prefix it was built for) starts on a
// private X server without -h, finds its installed help file and shows real help texts for keys typed
// through XTEST; checked from the server's pixels.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/external_app.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"
#include "frontend/layout.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string PREFIX = CIPHRONA_INSTALL_CHECK_DIR "/prefix";
const std::string INSTALLED_BINARY = PREFIX + "/bin/ciphrona";
const std::string INSTALLED_HELP = PREFIX + "/share/ciphrona/ciphrona.hel";

constexpr int LINE_STEP = 15;       // help lines are drawn 15 pixels apart, the first at y 15
constexpr int FONT_ASCENT = 11;     // "fixed" (6x13) on the test server
constexpr int FONT_DESCENT = 2;

// The text lines of the section of the key with `label` in the help file (empty when none).
std::vector<std::string> help_section(const std::string& path, const char* label) {
    std::ifstream in(path);
    std::string line, section = std::string("_") + label + "_";
    std::vector<std::string> lines;
    bool in_section = false;
    while (std::getline(in, line)) {
        if (in_section) {
            if (!line.empty() && line[0] == '_') break;
            lines.push_back(line);
        } else if (line == section) {
            in_section = true;
        }
    }
    return lines;
}

unsigned long palette_colour(int slot) {
    return static_cast<unsigned long>(PALETTE_RGB[slot][0]) << 16 | PALETTE_RGB[slot][1] << 8 | PALETTE_RGB[slot][2];
}

// Empty when the panel shows the help screen: every pixel the key's colour or black, and ink exactly
// on the text lines that hold characters and on the prompt line below them. Otherwise what differs.
std::string help_screen_mismatch(const std::vector<unsigned long>& pixels, unsigned long background,
                                 const std::vector<std::string>& lines) {
    if (pixels.size() != static_cast<std::size_t>(PANEL_WIDTH) * PANEL_HEIGHT) return "no panel image";
    std::vector<int> band_of_row(PANEL_HEIGHT, -1);  // which drawn line each pixel row belongs to
    std::vector<bool> inked(lines.size() + 1, false);
    std::vector<bool> expect_ink(lines.size() + 1, true);
    for (std::size_t k = 0; k <= lines.size(); k++) {
        int baseline = k < lines.size() ? LINE_STEP * (static_cast<int>(k) + 1) : 40 + LINE_STEP * static_cast<int>(lines.size());
        if (k < lines.size()) expect_ink[k] = lines[k].find_first_not_of(" \t") != std::string::npos;
        for (int y = baseline - FONT_ASCENT; y < baseline + FONT_DESCENT; y++)
            if (y >= 0 && y < PANEL_HEIGHT) band_of_row[y] = static_cast<int>(k);
    }
    for (int y = 0; y < PANEL_HEIGHT; y++)
        for (int x = 0; x < PANEL_WIDTH; x++) {
            unsigned long p = pixels[static_cast<std::size_t>(y) * PANEL_WIDTH + x];
            if (p == background) continue;
            if (p != 0) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " + std::to_string(p);
            if (band_of_row[y] < 0) return "ink outside the text lines at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            inked[static_cast<std::size_t>(band_of_row[y])] = true;
        }
    for (std::size_t k = 0; k <= lines.size(); k++)
        if (inked[k] != expect_ink[k])
            return (k < lines.size() ? "text line " + std::to_string(k) + " \"" + lines[k] + "\"" : std::string("the prompt")) +
                   (inked[k] ? " is drawn but should be blank" : " is not drawn");
    return "";
}

struct HelpRow {
    const char* keys;  // typed through XTEST, one after the other
    int key;           // the key whose help then covers the panel
};

}  // namespace

TEST(InstalledProgram, FindsItsHelpFileAndShowsHelpForKeys) {
    ASSERT_FALSE(help_section(INSTALLED_HELP, "?   ").empty()) << "the installed help file has no text for ?";

    ExternalApp app = external_start(INSTALLED_BINARY, {}, {"HOME=/nonexistent"});
    // The first ? explains itself; after that, ? and a key explain that key. Each row first dismisses
    // the help text on the panel with a digit.
    const HelpRow rows[] = {
        {"?", '?'},
        {"1?+", '+'},
        {"1?S", 'S'},
        {"1?\x13", CTRL_S},  // SIN, typed as Control+S
        {"1?X", 'x'},        // the keyboard's X is the multiply key
    };
    for (const HelpRow& row : rows) {
        const ButtonDef& button = BUTTONS[find_button(row.key)];
        std::vector<std::string> lines = help_section(INSTALLED_HELP, button.label);
        ASSERT_FALSE(lines.empty()) << "the installed help file has no text for \"" << button.label << "\"";
        external_type(app, row.keys);
        std::string mismatch = "not checked";
        for (int attempt = 0; attempt < 500 && !mismatch.empty(); attempt++) {
            mismatch = help_screen_mismatch(external_grab(app, PANEL_WIDTH, PANEL_HEIGHT),
                                            palette_colour(button.palette), lines);
            if (!mismatch.empty()) usleep(10000);
        }
        EXPECT_EQ(mismatch, "") << "keys: " << row.keys << " (help for \"" << button.label << "\")";
    }

    // Dismiss the last text, then quit: a clean exit with nothing on standard error.
    external_type(app, "1q");
    RunResult run = external_finish(app);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "") << "the program found no help file, or complained";
    external_stop(app);
}

// The installed XPM icon is, pixel for pixel, the icon the program gives the window manager.
TEST(InstalledProgram, XpmIconIsTheWindowIcon) {
    std::ifstream xpm(PREFIX + "/share/pixmaps/ciphrona.xpm");
    std::vector<std::string> lines;
    for (std::string line; std::getline(xpm, line);)
        if (line.size() > 2 && line[0] == '"') lines.push_back(line.substr(1, line.rfind('"') - 1));
    ASSERT_FALSE(lines.empty()) << "no XPM rows";
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d", &width, &height, &colours), 3);
    ASSERT_EQ(width, COLOUR_ICON_WIDTH);
    ASSERT_EQ(height, ICON_SIZE);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + colours + height));
    unsigned long colour_of[256] = {};
    for (int i = 1; i <= colours; i++) {
        unsigned rgb = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str() + 1, " c #%x", &rgb), 1) << "colour line: " << lines[i];
        colour_of[static_cast<unsigned char>(lines[i][0])] = rgb;
    }

    ExternalApp app = external_start(INSTALLED_BINARY, {}, {"HOME=/nonexistent"});
    XWMHints* hints = XGetWMHints(app.display, app.panel);
    ASSERT_NE(hints, nullptr);
    ASSERT_TRUE(hints->flags & IconPixmapHint);
    XImage* icon = XGetImage(app.display, hints->icon_pixmap, 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XFree(hints);
    ASSERT_NE(icon, nullptr);
    int differing = 0;
    std::string first;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long want = colour_of[static_cast<unsigned char>(lines[static_cast<std::size_t>(1 + colours + y)][static_cast<std::size_t>(x)])];
            unsigned long got = XGetPixel(icon, x, y) & 0xffffff;
            if (got != want && differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): window icon " + std::to_string(got) +
                        ", XPM " + std::to_string(want);
        }
    XDestroyImage(icon);
    EXPECT_EQ(differing, 0) << "first difference at " << first;
    external_stop(app);
}
