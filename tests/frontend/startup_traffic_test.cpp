// What start-up sends before the panel is shown: no drawing into the panel before it is mapped, and
// no pointer shape before one is needed; the pointers as the server shows them once they are.
#include <gtest/gtest.h>

#include "support/app.h"

#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "frontend/display_setup.h"
#include "frontend/icon_art.h"

#include <X11/Xproto.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/record.h>
#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Xlib opens the pointer-theme library the first time a pointer is made; while this is set it is
// not found, as on a system without it, and Xlib makes the core pointers itself.
bool refuse_cursor_library = false;

using Open = void* (*)(const char*, int);
Open real_dlopen() { return reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen")); }

extern "C" void* dlopen(const char* file, int mode) noexcept {
    if (refuse_cursor_library && file != nullptr && std::strstr(file, "libXcursor") != nullptr) return nullptr;
    return real_dlopen()(file, mode);
}

bool cursor_library_loaded() { return real_dlopen()("libXcursor.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

namespace {

// ---- The requests the program sends, seen through the RECORD extension

struct Request {
    int major, minor;
    std::uint32_t first, second;  // the request's first two 32-bit fields after its header
};

struct Recording {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    bool started = false, ended = false;
    std::vector<Request> requests;
};

Recording recording;

std::uint32_t field(const unsigned char* request, std::size_t length, std::size_t offset) {
    std::uint32_t value = 0;
    if (offset + 4 <= length) std::memcpy(&value, request + offset, 4);
    return value;
}

void note_recorded(XPointer, XRecordInterceptData* data) {
    if (data->category == XRecordStartOfData) recording.started = true;
    if (data->category == XRecordEndOfData) recording.ended = true;
    if (data->category == XRecordFromClient && data->data != nullptr && data->data_len > 0) {
        const unsigned char* bytes = data->data;
        const std::size_t length = std::size_t{data->data_len} * 4;
        // A request longer than the core length field holds (BIG-REQUESTS) has its length in the
        // first field, and everything after it one field later.
        std::uint16_t short_length = 0;
        std::memcpy(&short_length, bytes + 2, 2);
        const std::size_t at = short_length == 0 ? 8 : 4;
        recording.requests.push_back({bytes[0], bytes[1], field(bytes, length, at), field(bytes, length, at + 4)});
    }
    XRecordFreeData(data);
}

// Reads what the server has recorded until `done` holds; false when it did not within the bound.
bool read_recording(bool Recording::*done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(recording.*done)) {
        XRecordProcessReplies(recording.data);
        if (recording.*done) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd fd{ConnectionNumber(recording.data), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return true;
}

// Records every request of the clients that connect from now on: the program's.
void start_recording(Display* dpy) {
    const char* name = DisplayString(dpy);
    recording.control = XOpenDisplay(name);
    recording.data = XOpenDisplay(name);
    ASSERT_NE(recording.control, nullptr);
    ASSERT_NE(recording.data, nullptr);
    int major = 0, minor = 0;
    ASSERT_TRUE(XRecordQueryVersion(recording.control, &major, &minor)) << "no RECORD extension";
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = 1;
    range->core_requests.last = 127;
    range->ext_requests.ext_major.first = 128;
    range->ext_requests.ext_major.last = 255;
    range->ext_requests.ext_minor.first = 0;
    range->ext_requests.ext_minor.last = 255;
    XRecordClientSpec clients = XRecordFutureClients;
    recording.context = XRecordCreateContext(recording.control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(recording.control, False);
    ASSERT_TRUE(XRecordEnableContextAsync(recording.data, recording.context, note_recorded, nullptr));
    XFlush(recording.data);
    ASSERT_TRUE(read_recording(&Recording::started)) << "the recording did not start";
}

std::vector<Request> stop_recording() {
    XRecordDisableContext(recording.control, recording.context);
    XSync(recording.control, False);
    EXPECT_TRUE(read_recording(&Recording::ended)) << "the recording did not end";
    return recording.requests;
}

// The name of a request that draws into `window`, or null.
const char* drawing_into(const Request& r, Window window, int render_major) {
    struct Drawing {
        int major;
        const char* name;
    };
    // opcode              name
    constexpr Drawing CORE_DRAWING[] = {
        {X_ClearArea,         "ClearArea"},
        {X_CopyArea,          "CopyArea"},
        {X_PolyPoint,         "PolyPoint"},
        {X_PolyLine,          "PolyLine"},
        {X_PolySegment,       "PolySegment"},
        {X_PolyRectangle,     "PolyRectangle"},
        {X_FillPoly,          "FillPoly"},
        {X_PolyFillRectangle, "PolyFillRectangle"},
        {X_PutImage,          "PutImage"},
        {X_PolyText8,         "PolyText8"},
        {X_ImageText8,        "ImageText8"},
    };
    for (const Drawing& d : CORE_DRAWING) {
        // ClearArea and CopyArea name the window in their first field, the others too.
        if (r.major == d.major && r.first == window) return d.name;
    }
    // Outline text draws through a RENDER picture of the window, made when it is first drawn.
    constexpr int RENDER_CREATE_PICTURE = 4;
    if (render_major != 0 && r.major == render_major && r.minor == RENDER_CREATE_PICTURE && r.second == window)
        return "RenderCreatePicture";
    return nullptr;
}

struct PaintRow {
    const char* name;
    std::vector<std::string> args;
    const char* display;  // the display's text once started
};

void PrintTo(const PaintRow& row, std::ostream* out) { *out << row.name; }

class StartupPaint : public testing::TestWithParam<PaintRow> {};

// The panel's state is set without drawing; the first drawing into the panel comes after its
// MapWindow, from the Expose, and the display then shows that state.
TEST_P(StartupPaint, NothingDrawnBeforeTheMap) {
    const PaintRow& row = GetParam();
    app_start_with(row.args, "800x600x24", [](Display* dpy) { start_recording(dpy); });
    const std::vector<Request> requests = stop_recording();
    int render_major = 0, event_base = 0, error_base = 0;
    XQueryExtension(test_display(), "RENDER", &render_major, &event_base, &error_base);
    const Window panel = frontend.panel_window;

    std::size_t map_at = requests.size();
    for (std::size_t i = 0; i < requests.size() && map_at == requests.size(); i++)
        if (requests[i].major == X_MapWindow && requests[i].first == panel) map_at = i;
    ASSERT_LT(map_at, requests.size()) << "no MapWindow of the panel recorded";
    int drawn_before = 0;
    for (std::size_t i = 0; i < map_at; i++) {
        const char* name = drawing_into(requests[i], panel, render_major);
        if (name != nullptr && drawn_before++ == 0)
            ADD_FAILURE() << name << " into the panel as request " << i << ", before its MapWindow (" << map_at << ")";
    }
    EXPECT_EQ(drawn_before, 0) << "drawing requests into the panel before its MapWindow";
    int drawn_after = 0;
    for (std::size_t i = map_at; i < requests.size(); i++)
        if (drawing_into(requests[i], panel, render_major) != nullptr) drawn_after++;
    EXPECT_GT(drawn_after, 10) << "the Expose painted the panel";
    EXPECT_EQ(item(ITEM_DISPLAY), row.display);
}

const PaintRow PAINT_ROWS[] = {
    {"scale_1", {}, "0.00"},
    {"scale_1_accuracy_4", {"-a", "4"}, "0.0000"},
    {"scale_2", {"-s", "2"}, "0.00"},
};
INSTANTIATE_TEST_SUITE_P(Rows, StartupPaint, testing::ValuesIn(PAINT_ROWS),
                         [](const testing::TestParamInfo<PaintRow>& info) { return std::string(info.param.name); });

// ---- The pointers as the server shows them

struct PointerImage {
    int width = 0, height = 0, x_hot = 0, y_hot = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const PointerImage&) const = default;
};

PointerImage shown_pointer() {
    PointerImage shown;
    XFixesCursorImage* image = XFixesGetCursorImage(test_display());
    if (image == nullptr) return shown;
    shown.width = image->width;
    shown.height = image->height;
    shown.x_hot = image->xhot;
    shown.y_hot = image->yhot;
    shown.pixels.assign(image->pixels, image->pixels + std::size_t{image->width} * image->height);
    XFree(image);
    return shown;
}

bool is_question_mark(const PointerImage& shown) {
    if (shown.width != CURSOR_SIZE || shown.height != CURSOR_SIZE) return false;
    for (int y = 0; y < CURSOR_SIZE; y++)
        for (int x = 0; x < CURSOR_SIZE; x++)
            if (((shown.pixels[std::size_t(y * CURSOR_SIZE + x)] >> 24) != 0) != ((CURSOR_BITS[y] & (0x8000 >> x)) != 0))
                return false;
    return true;
}

// The pointer the server shows at a root position, once it is there.
PointerImage pointer_at_root(int x, int y) {
    Display* dpy = test_display();
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XSync(dpy, False);
    return shown_pointer();
}

// What the arrow looks like on this server: the test's own arrow, on a window of its own.
PointerImage reference_arrow(int x, int y) {
    Display* dpy = test_display();
    XSetWindowAttributes attributes{};
    attributes.cursor = XCreateFontCursor(dpy, XC_top_left_arrow);
    attributes.override_redirect = True;
    Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), x - 10, y - 10, 20, 20, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, CWCursor | CWOverrideRedirect, &attributes);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    PointerImage arrow = pointer_at_root(x, y);
    XDestroyWindow(dpy, window);
    XFreeCursor(dpy, attributes.cursor);
    XSync(dpy, False);
    return arrow;
}

struct PointerRow {
    const char* name;
    bool without_cursor_library;
    bool help_first;  // "?" comes before the pointer first enters the panel
};

void PrintTo(const PointerRow& row, std::ostream* out) { *out << row.name; }

class PointerShapes : public testing::TestWithParam<PointerRow> {};

// No pointer is made at start-up. The pointer's first entry gives the panel the arrow, "?" the
// question mark (and the entry then keeps it), the end of help the arrow again; with or without the
// pointer-theme library.
TEST_P(PointerShapes, MadeWhenFirstNeeded) {
    const PointerRow& row = GetParam();
    refuse_cursor_library = row.without_cursor_library;
    // The pointer starts far from where the panel will be.
    app_start_with({}, "800x600x24", [](Display* dpy) {
        XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 790, 590);
        XSync(dpy, False);
    });
    EXPECT_EQ(frontend.arrow_cursor, static_cast<Cursor>(None)) << "the arrow made at start-up";
    EXPECT_EQ(frontend.help_cursor, static_cast<Cursor>(None)) << "the question mark made at start-up";
    const PointerImage root_pointer = pointer_at_root(790, 590);
    const PointerImage arrow = reference_arrow(780, 580);
    ASSERT_FALSE(arrow.pixels.empty());
    ASSERT_NE(arrow, root_pointer) << "the arrow cannot be told from the root's pointer";
    app_pump();

    if (row.help_first) {
        press_keys("?");
        EXPECT_NE(frontend.help_cursor, static_cast<Cursor>(None));
        EXPECT_EQ(frontend.arrow_cursor, static_cast<Cursor>(None)) << "the arrow made for help mode";
        move_pointer(150, 200);
        EXPECT_TRUE(is_question_mark(shown_pointer())) << "entering replaced the question mark";
        EXPECT_EQ(frontend.arrow_cursor, static_cast<Cursor>(None)) << "the arrow made on entering in help mode";
    } else {
        move_pointer(150, 200);
        EXPECT_NE(frontend.arrow_cursor, static_cast<Cursor>(None));
        EXPECT_EQ(frontend.help_cursor, static_cast<Cursor>(None)) << "the question mark made on entering";
        EXPECT_EQ(shown_pointer(), arrow) << "the pointer over the panel after entering";
        type_keys("?");
        EXPECT_TRUE(is_question_mark(shown_pointer())) << "the pointer after ?";
    }
    // The keys after it show a help text and end help mode.
    type_keys("+7");
    EXPECT_EQ(calc.key_mode, '=');
    EXPECT_EQ(shown_pointer(), arrow) << "the pointer after help";
    // Leaving and entering again changes nothing.
    EXPECT_EQ(pointer_at_root(790, 590), root_pointer);
    move_pointer(150, 200);
    EXPECT_EQ(shown_pointer(), arrow) << "the pointer after entering again";
    EXPECT_EQ(cursor_library_loaded(), !row.without_cursor_library);
}

const PointerRow POINTER_ROWS[] = {
    {"enter_first", false, false},
    {"help_first", false, true},
    {"enter_first_without_cursor_library", true, false},
    {"help_first_without_cursor_library", true, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, PointerShapes, testing::ValuesIn(POINTER_ROWS),
                         [](const testing::TestParamInfo<PointerRow>& info) { return std::string(info.param.name); });

}  // namespace
