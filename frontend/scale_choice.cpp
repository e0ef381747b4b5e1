// The scale: option first, then the resource, then the dots per inch the desktop announces.
#include "frontend/scale_choice.h"

#include "frontend/layout.h"
#include "frontend/window_options.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

ScaleChoice scale_choice = {1, SCALE_FROM_DPI};

namespace {

// The dpi that Xft itself would use: "Xft.dpi" (class "Xft.Dpi") of the database, 0 when absent.
double resource_dpi(const char* resources) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        // The value is another client's text: read a bounded copy.
        char text[64];
        std::size_t length = strnlen(value.addr, std::min<std::size_t>(value.size, sizeof text - 1));
        std::memcpy(text, value.addr, length);
        text[length] = '\0';
        dpi = std::strtod(text, nullptr);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

ScaleChoice pick_scale(Display* dpy) {
    if (window_options.scale != 0) return {window_options.scale, SCALE_FROM_OPTION};
    const char* resource = XGetDefault(dpy, window_options.program_name, "Scale");
    if (resource != nullptr) return {read_scale(resource), SCALE_FROM_RESOURCE};
    // Chosen for the user rather than by them, the scale stays small enough for the panel to fit the screen.
    int screen = DefaultScreen(dpy);
    int fitting = std::min(DisplayWidth(dpy, screen) / PANEL_WIDTH, DisplayHeight(dpy, screen) / PANEL_HEIGHT);
    return {std::min(scale_from_resource_text(XResourceManagerString(dpy)), std::max(fitting, 1)), SCALE_FROM_DPI};
}

}  // namespace

int scale_from_resource_text(const char* resources) {
    if (resources == nullptr) return 1;
    // RESOURCE_MANAGER is any client's to write: only its first RESOURCE_TEXT_LIMIT bytes count.
    static char bounded[RESOURCE_TEXT_LIMIT];
    if (strnlen(resources, RESOURCE_TEXT_LIMIT) == RESOURCE_TEXT_LIMIT) {
        std::memcpy(bounded, resources, RESOURCE_TEXT_LIMIT - 1);
        bounded[RESOURCE_TEXT_LIMIT - 1] = '\0';
        char* last_newline = std::strrchr(bounded, '\n');
        if (last_newline != nullptr) last_newline[1] = '\0';
        resources = bounded;
    }
    double dpi = resource_dpi(resources);
    if (!std::isfinite(dpi) || dpi <= 0) return 1;
    double scale = std::round(dpi / 96);
    return static_cast<int>(std::clamp(scale, double{SMALLEST_SCALE}, double{LARGEST_SCALE}));
}

int choose_scale(Display* dpy) {
    scale_choice = pick_scale(dpy);
    panel_scale = scale_choice.scale;
    return panel_scale;
}

