// What the desktop learns of the program from its windows' properties, as xprop reads them: class,
// machine, process, names, types, the icon pictures, the ping and the startup notification.
#include <gtest/gtest.h>  // before any X header: Xlib's macros clash with gtest's names

#include "support/app.h"
#include "support/external_app.h"
#include "support/window_props.h"

#include "frontend/display_setup.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;

std::string host_name() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string utf8_property(Window window, const char* property) {
    PropertyValue value = read_property(test_display(), window, property);
    EXPECT_EQ(value.type, "UTF8_STRING") << property;
    EXPECT_EQ(value.format, 8) << property;
    return value.bytes;
}

// The RGBA pixels of an installed icon, or an empty list.
std::vector<unsigned char> read_png(const std::string& path, unsigned* size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    *size = image.width == image.height ? image.width : 0;
    return pixels;
}

// Collects the startup-notification messages sent to the root window: each message is a run of
// 20-byte pieces from one window, the first of type _NET_STARTUP_INFO_BEGIN, up to a zero byte.
std::vector<std::string> startup_messages(Display* dpy) {
    Atom begin = XInternAtom(dpy, "_NET_STARTUP_INFO_BEGIN", False);
    Atom more = XInternAtom(dpy, "_NET_STARTUP_INFO", False);
    std::vector<std::string> messages;
    std::string current;
    bool open = false;
    XSync(dpy, False);
    XEvent event;
    while (XCheckTypedEvent(dpy, ClientMessage, &event)) {
        const XClientMessageEvent& message = event.xclient;
        if (message.format != 8 || (message.message_type != begin && message.message_type != more)) continue;
        if (message.message_type == begin) {
            current.clear();
            open = true;
        }
        if (!open) continue;
        for (int i = 0; i < 20; i++) {
            if (message.data.b[i] == '\0') {
                messages.push_back(current);
                open = false;
                break;
            }
            current += message.data.b[i];
        }
    }
    return messages;
}

void listen_to_root(Display* dpy) {
    XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask | SubstructureNotifyMask);
    XSync(dpy, False);
}

}  // namespace

TEST(DesktopIdentity, PanelProperties) {
    app_start();
    Display* dpy = test_display();
    Window panel = frontend.panel_window;
    EXPECT_EQ(read_property(dpy, panel, "WM_CLASS").bytes, std::string("ciphrona\0Ciphrona\0", 18));
    EXPECT_EQ(read_property(dpy, panel, "WM_CLIENT_MACHINE").bytes, host_name());
    EXPECT_EQ(read_property(dpy, panel, "_NET_WM_PID").items, std::vector<long>{getpid()});
    EXPECT_EQ(read_property(dpy, panel, "_NET_WM_PID").type, "CARDINAL");
    EXPECT_EQ(utf8_property(panel, "_NET_WM_NAME"), "ciphrona");
    EXPECT_EQ(utf8_property(panel, "_NET_WM_ICON_NAME"), "ciphrona");
    EXPECT_EQ(property_atom_names(dpy, panel, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_NORMAL"});
    EXPECT_EQ(property_atom_names(dpy, panel, "WM_PROTOCOLS"), (Names{"WM_DELETE_WINDOW", "_NET_WM_PING"}));
    // Without a launcher's startup id there is none on the window.
    EXPECT_FALSE(read_property(dpy, panel, "_NET_STARTUP_ID").exists);
}

TEST(DesktopIdentity, RegisterWindowProperties) {
    app_start({"-g", "+10+20"});
    Display* dpy = test_display();
    Window registers = frontend.register_window;
    EXPECT_EQ(property_atom_names(dpy, registers, "WM_PROTOCOLS"), Names{"WM_DELETE_WINDOW"});
    Window owner = None;
    ASSERT_TRUE(XGetTransientForHint(dpy, registers, &owner));
    EXPECT_EQ(owner, frontend.panel_window);
    EXPECT_EQ(read_property(dpy, registers, "WM_NAME").bytes, "ciphrona registers");
    EXPECT_EQ(utf8_property(registers, "_NET_WM_NAME"), "ciphrona registers");
    EXPECT_EQ(read_property(dpy, registers, "WM_CLASS").bytes, std::string("ciphrona\0Ciphrona\0", 18));
    EXPECT_EQ(read_property(dpy, registers, "WM_CLIENT_MACHINE").bytes, host_name());
    EXPECT_EQ(property_atom_names(dpy, registers, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_UTILITY"});
    EXPECT_EQ(property_atom_names(dpy, registers, "_NET_WM_STATE"), Names{"_NET_WM_STATE_SKIP_TASKBAR"});

    EXPECT_EQ(normal_hints_text(dpy, registers),
              "309x200 min 309x200 max 309x200 at 334,20 PPosition PSize PMinSize PMaxSize USPosition");
}

TEST(DesktopIdentity, RegisterWindowPositionWithoutGeometry) {
    app_start();
    EXPECT_EQ(normal_hints_text(test_display(), frontend.register_window),
              "309x200 min 309x200 max 309x200 at 324,0 PPosition PSize PMinSize PMaxSize");
}

// RESOURCE_NAME names the program's resources as for every X program; an empty or over-long
// one is passed over.
TEST(DesktopIdentity, ResourceNameFromTheEnvironment) {
    struct Row {
        std::string env;
        std::string res_name;
    };
    const Row rows[] = {
        {"RESOURCE_NAME=desk-calc", "desk-calc"},
        {"RESOURCE_NAME=", "ciphrona"},
        {"RESOURCE_NAME=" + std::string(300, 'x'), "ciphrona"},
    };
    for (const Row& row : rows) {
        ExternalApp app = external_start(CIPHRONA_BINARY, {}, {row.env});
        std::string expected = row.res_name + '\0' + "Ciphrona" + '\0';
        EXPECT_EQ(read_property(app.display, app.panel, "WM_CLASS").bytes, expected) << row.env;
        external_type(app, "q");
        EXPECT_EQ(external_finish(app).status, 0) << row.env;
        external_stop(app);
    }
}

// The window icons are the pictures installed in the icon theme, pixel for pixel.
TEST(DesktopIdentity, WindowIconsAreTheInstalledPictures) {
    app_start();
    PropertyValue icon = read_property(test_display(), frontend.panel_window, "_NET_WM_ICON");
    EXPECT_EQ(icon.type, "CARDINAL");
    ASSERT_EQ(icon.format, 32);
    std::vector<unsigned> sizes;
    for (std::size_t at = 0; at + 2 <= icon.items.size();) {
        unsigned width = static_cast<unsigned>(icon.items[at]), height = static_cast<unsigned>(icon.items[at + 1]);
        ASSERT_EQ(width, height);
        ASSERT_LE(at + 2 + std::size_t{width} * height, icon.items.size());
        sizes.push_back(width);
        unsigned png_size = 0;
        std::string path = std::string(CIPHRONA_ICON_DIR) + "/ciphrona-" + std::to_string(width) + ".png";
        std::vector<unsigned char> png = read_png(path, &png_size);
        ASSERT_EQ(png_size, width) << path;
        int wrong = 0;
        for (unsigned i = 0; i < width * height; i++) {
            const unsigned char* p = &png[4 * i];
            unsigned long argb = static_cast<unsigned long>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
            // Xlib hands 32-bit items over in longs, sign-extended.
            unsigned long on_window = static_cast<unsigned long>(icon.items[at + 2 + i]) & 0xffffffffUL;
            if (on_window != argb && wrong++ == 0)
                ADD_FAILURE() << width << "x" << width << " pixel " << i % width << "," << i / width << " is "
                              << std::hex << on_window << " on the window, " << argb << " in " << path;
        }
        EXPECT_EQ(wrong, 0) << width << "x" << width;
        at += 2 + std::size_t{width} * height;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{16, 32, 48, 64}));
}

// A window manager's ping comes back to the root window; one that is not for the panel does not.
TEST(DesktopIdentity, PingIsAnswered) {
    app_start();
    Display* dpy = test_display();
    listen_to_root(dpy);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False), ping = XInternAtom(dpy, "_NET_WM_PING", False);
    struct Row {
        const char* name;
        long window;  // the window the ping names
        int format;
        bool answered;
    };
    const Row rows[] = {
        {"for another window", 0x1234567, 32, false},
        {"in 8-bit items", -1, 8, false},
        {"for the panel", -1, 32, true},
    };
    long timestamp = 1000;
    for (const Row& row : rows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = frontend.panel_window;
        event.xclient.message_type = protocols;
        event.xclient.format = row.format;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = ++timestamp;
        event.xclient.data.l[2] = row.window == -1 ? static_cast<long>(frontend.panel_window) : row.window;
        XSendEvent(dpy, frontend.panel_window, False, NoEventMask, &event);
        XSync(dpy, False);
        app_pump();
        XSync(dpy, False);
        bool answered = false;
        XEvent reply;
        while (XCheckTypedEvent(dpy, ClientMessage, &reply))
            if (reply.xclient.message_type == protocols && reply.xclient.data.l[0] == static_cast<long>(ping) &&
                reply.xclient.data.l[1] == timestamp) {
                answered = true;
                EXPECT_EQ(reply.xclient.window, DefaultRootWindow(dpy)) << row.name;
                EXPECT_EQ(reply.xclient.data.l[2], static_cast<long>(frontend.panel_window)) << row.name;
            }
        EXPECT_EQ(answered, row.answered) << row.name;
    }
}

// A launcher that gave a startup id learns that the program is up: the id is on the panel and the
// "remove" message goes to the root window once the panel is mapped.
TEST(DesktopIdentity, StartupNotificationRemoveMessage) {
    const std::string id = "launcher-4711-vm-ciphrona-1_TIME987654";
    setenv("DESKTOP_STARTUP_ID", id.c_str(), 1);
    app_start_with({}, "800x600x24", listen_to_root);
    Display* dpy = test_display();
    EXPECT_EQ(utf8_property(frontend.panel_window, "_NET_STARTUP_ID"), id);
    std::vector<std::string> messages;
    ASSERT_TRUE(wait_until([&] {
        app_pump();
        for (const std::string& m : startup_messages(dpy)) messages.push_back(m);
        return !messages.empty();
    }));
    EXPECT_EQ(messages, std::vector<std::string>{"remove: ID=" + id});
    // The id is the program's own: it is not handed on to programs it might start.
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

// Started as an icon under a window manager, the panel is mapped but never exposed: the launcher
// still hears that the start is over, once.
TEST(DesktopIdentity, StartupNotificationEndsForAnIconicStart) {
    const std::string id = "launcher-4712-vm-ciphrona-2_TIME987655";
    setenv("DESKTOP_STARTUP_ID", id.c_str(), 1);
    pid_t window_manager = -1;
    app_start_with({"-Wi"}, "800x600x24", [&](Display* dpy) {
        window_manager = start_window_manager(DisplayString(dpy));
        listen_to_root(dpy);
    });
    Display* dpy = test_display();
    std::vector<std::string> messages;
    EXPECT_TRUE(wait_until([&] {
        app_pump();
        for (const std::string& m : startup_messages(dpy)) messages.push_back(m);
        std::vector<long> state = property_longs(dpy, frontend.panel_window, "WM_STATE");
        return !messages.empty() && !state.empty() && state[0] == IconicState;
    }));
    EXPECT_EQ(messages, std::vector<std::string>{"remove: ID=" + id});
    stop_process(window_manager);
}

// Both windows are one application to the window manager: one group led by the panel, and the
// register window shows the panel's icons in its title bar.
TEST(DesktopIdentity, RegisterWindowInThePanelsGroupWithItsIcons) {
    app_start();
    Display* dpy = test_display();
    press_keys("M");
    app_pump();
    for (Window window : {frontend.panel_window, frontend.register_window}) {
        XWMHints* hints = XGetWMHints(dpy, window);
        ASSERT_NE(hints, nullptr);
        EXPECT_TRUE(hints->flags & WindowGroupHint) << window;
        EXPECT_EQ(hints->window_group, frontend.panel_window) << window;
        XFree(hints);
    }
    std::vector<long> panel_icons = property_longs(dpy, frontend.panel_window, "_NET_WM_ICON");
    ASSERT_FALSE(panel_icons.empty());
    EXPECT_EQ(property_longs(dpy, frontend.register_window, "_NET_WM_ICON"), panel_icons);
}

// An id longer than any launcher makes is taken for garbage: no property and no message.
TEST(DesktopIdentity, OverlongStartupIdIsIgnored) {
    setenv("DESKTOP_STARTUP_ID", std::string(1000, 'a').c_str(), 1);
    app_start_with({}, "800x600x24", listen_to_root);
    Display* dpy = test_display();
    app_pump();
    EXPECT_FALSE(read_property(dpy, frontend.panel_window, "_NET_STARTUP_ID").exists);
    // The panel is mapped and painted by now; a remove message would have gone out with the first paint.
    EXPECT_TRUE(startup_messages(dpy).empty());
}
