// The panel's scale: chosen by -s, the "Scale" resource or the server's Xft.dpi, and the panel drawn at it.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/window_props.h"

#include "config/options.h"
#include "frontend/display_setup.h"
#include "frontend/scale_choice.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

struct DpiRow {
    std::string resources;  // a RESOURCE_MANAGER text
    int scale;
};

TEST(ScaleChoice, RoundsTheDesktopDpi) {
    const std::string filler = "! " + std::string(98, '-') + "\n";  // 100 bytes of comment
    std::string long_before, long_after;
    for (int i = 0; i < 700; i++) long_before += filler;  // 70000 bytes, past the limit
    const std::vector<DpiRow> rows = {
        {"", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t120\n", 1},
        {"Xft.dpi:\t143.9\n", 1},
        {"Xft.dpi:\t144\n", 2},
        {"Xft.dpi:\t192\n", 2},
        {"Xft.dpi: 288", 3},
        {"Xft.dpi:\t384\n", 4},
        {"Xft.dpi:\t1000\n", 4},
        {"Xft.dpi:\t1e300\n", 4},
        {"Xft.dpi:\t40\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"Xft.dpi:\tnan\n", 1},
        {"Xft.dpi:\tinf\n", 1},
        {"Xft.dpi:\tlarge\n", 1},
        {"Xft.dpi:\n", 1},
        // Read as Xft reads it: the resource manager's own matching, the last line of a name winning.
        {"*dpi:\t192\n", 2},
        {"Xft*dpi:\t288\n", 3},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2},
        {"Xft.antialias:\t1\nXft.hinting:\t1\nXft.dpi:\t192\nXft.rgba:\trgb\n", 2},
        {"xft.dpi:\t192\n", 1},
        {"Xft.dpix:\t192\n", 1},
        {"Other.dpi:\t192\n", 1},
        {"! Xft.dpi:\t192\n", 1},
        // Only the first 64 KiB of another client's database are read.
        {"Xft.dpi:\t192\n" + long_before, 2},
        {long_before + "Xft.dpi:\t192\n", 1},
    };
    for (const DpiRow& row : rows)
        EXPECT_EQ(scale_from_resource_text(row.resources.c_str()), row.scale)
            << "resources: " << row.resources.substr(0, 60);
    EXPECT_EQ(scale_from_resource_text(nullptr), 1);
}

// One start-up of the program with a command line and a RESOURCE_MANAGER on a screen.
struct ChoiceRow {
    const char* name;
    std::vector<std::string> args;
    const char* resources;  // RESOURCE_MANAGER, or null for none
    const char* screen;
    int scale;
    int source;        // ScaleSource
    const char* err;   // standard error of the start-up
};

void PrintTo(const ChoiceRow& row, std::ostream* out) { *out << row.name; }

class Choice : public testing::TestWithParam<ChoiceRow> {};

TEST_P(Choice, OptionThenResourceThenDpi) {
    const ChoiceRow& row = GetParam();
    std::vector<std::string> args = {"-h", std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    testing::internal::CaptureStderr();
    app_start_with(args, row.screen, [&](Display* dpy) {
        if (!row.resources) return;
        std::string database = row.resources;
        XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(database.data()), static_cast<int>(database.size()));
        XSync(dpy, False);
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scale_choice.scale, row.scale) << row.name;
    EXPECT_EQ(scale_choice.source, row.source) << row.name;
    EXPECT_EQ(err, row.err) << row.name;
}

constexpr const char* UHD = "3840x2160x24";
constexpr const char* RANGE = "ciphrona: scale should be in the range 1-4\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, Choice,
    testing::Values(
        ChoiceRow{"nothing", {}, nullptr, UHD, 1, SCALE_FROM_DPI, ""},
        ChoiceRow{"dpi_192", {}, "Xft.dpi:\t192\n", UHD, 2, SCALE_FROM_DPI, ""},
        ChoiceRow{"dpi_288", {}, "Xft.dpi:\t288\n", UHD, 3, SCALE_FROM_DPI, ""},
        ChoiceRow{"option_over_dpi", {"-s", "1"}, "Xft.dpi:\t192\n", UHD, 1, SCALE_FROM_OPTION, ""},
        ChoiceRow{"bad_option_over_dpi", {"-s", "8"}, "Xft.dpi:\t192\n", UHD, 1, SCALE_FROM_OPTION, RANGE},
        ChoiceRow{"resource_over_dpi", {}, "ciphrona.Scale:\t3\nXft.dpi:\t96\n", UHD, 3, SCALE_FROM_RESOURCE, ""},
        ChoiceRow{"class_less_resource", {}, "*Scale:\t2\n", UHD, 2, SCALE_FROM_RESOURCE, ""},
        ChoiceRow{"option_over_resource", {"-s", "2"}, "ciphrona.Scale:\t3\n", UHD, 2, SCALE_FROM_OPTION, ""},
        ChoiceRow{"bad_resource", {}, "ciphrona.Scale:\t9\nXft.dpi:\t192\n", UHD, 1, SCALE_FROM_RESOURCE, RANGE},
        ChoiceRow{"word_resource", {}, "ciphrona.Scale:\tbig\n", UHD, 1, SCALE_FROM_RESOURCE, RANGE},
        // Chosen automatically, the scale keeps the panel on the screen; asked for, it is as asked.
        ChoiceRow{"dpi_on_small_screen", {}, "Xft.dpi:\t192\n", "800x600x24", 1, SCALE_FROM_DPI, ""},
        ChoiceRow{"dpi_384_on_1080p", {}, "Xft.dpi:\t384\n", "1920x1080x24", 2, SCALE_FROM_DPI, ""},
        ChoiceRow{"option_on_small_screen", {"-s", "2"}, nullptr, "800x600x24", 2, SCALE_FROM_OPTION, ""}),
    [](const testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

}  // namespace
