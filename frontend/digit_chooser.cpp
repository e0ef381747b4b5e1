// The digit chooser.
#include "frontend/digit_chooser.h"

#include "engine/calc_state.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/event_queue.h"
#include "frontend/layout.h"
#include "frontend/wm_properties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <cstdio>
#include <cstring>

const char* const MENU_DIGITS[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

namespace {

constexpr int TITLE_ROW = 0;
constexpr int MENU_FONT = FONT_NORMAL;

struct DigitMenu {
    Window window;                 // created at the first use, then mapped and unmapped
    bool destroyed;                // another client destroyed it while it was up
    int menu_position;             // the MENU_KEYS position the menu is open for
    MenuLayout place;              // where it is and how big, from lay_out_menu
    int highlighted;               // entry under the pointer, 0..9, or -1
    char title[8];                 // the key's label without its padding
};

DigitMenu menu;

struct HeldEvents {
    XEvent events[MENU_HELD_EVENTS];  // in arrival order
    int count;
    NotedExposures exposures;
    // Once `events` is full, the right button's release is left in Xlib's queue behind the key
    // presses that came before it; this is a copy of it.
    bool release_left;
    XEvent left_release;
};

HeldEvents held;

// The text of entry d: the constant's or function's label for CON and FUN, else the digit.
const char* entry_text(int d) {
    char key = MENU_KEYS[menu.menu_position];
    if (key == '#' && calc.constant_descriptions[d][0] != '\0') return calc.constant_descriptions[d];
    if (key == CTRL_F && calc.function_descriptions[d][0] != '\0') return calc.function_descriptions[d];
    return MENU_DIGITS[d];
}

int text_length(const char* text) { return static_cast<int>(strnlen(text, TEXT_SIZE - 1)); }

int text_width(const char* text) { return ::text_width(MENU_FONT, text, text_length(text)); }

void paint_row(int r) {
    const MenuLayout& place = menu.place;
    int top = menu_row_top(place, r);
    bool title = r == TITLE_ROW;
    bool lit = !title && r - 1 == menu.highlighted;
    int fill = lit ? PAL_BLACK : PAL_WHITE;
    int ink = lit ? PAL_WHITE : PAL_BLACK;
    if (title && frontend.colour_display) {
        fill = PAL_GREY;
        ink = PAL_BLACK;  // 5.3:1 on the grey, where white would be 3.9:1
    }
    fill_rect(menu.window, 0, top, place.width, place.row_height, fill);
    const char* text = title ? menu.title : entry_text(r - 1);
    Point at = menu_text_origin(place, r, font_extents(MENU_FONT).ascent);
    draw_text(menu.window, at.x, at.y, MENU_FONT, ink, text, text_length(text));
    if (title) {
        int line_y = menu_title_line_y(place);
        draw_line(menu.window, 0, line_y, place.width, line_y, PAL_BLACK);
    }
}

void paint_menu() {
    for (int r = 0; r < MENU_ROWS; r++) paint_row(r);
}

void highlight(int entry) {
    if (entry == menu.highlighted) return;
    int previous = menu.highlighted;
    menu.highlighted = entry;
    if (previous >= 0) paint_row(previous + 1);
    if (entry >= 0) paint_row(entry + 1);
}

// Size and place the menu so that the title row lies under the pointer at (root_x, root_y).
void lay_out(int root_x, int root_y) {
    Display* dpy = frontend.connection;
    FontExtents extents = font_extents(MENU_FONT);
    int widest = text_width(menu.title);
    for (int d = 0; d < REGISTER_COUNT; d++) {
        int w = text_width(entry_text(d));
        if (w > widest) widest = w;
    }
    menu.place = lay_out_menu(widest, extents.ascent + extents.descent, DisplayWidth(dpy, frontend.screen),
                              DisplayHeight(dpy, frontend.screen), root_x, root_y);
    menu.highlighted = -1;
}

void create_menu_window() {
    Display* dpy = frontend.connection;
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = slot_pixel(PAL_WHITE);
    attributes.border_pixel = frontend.black_pixel;
    // Keys typed over the menu belong to the panel; StructureNotify tells when another client
    // destroys the menu.
    attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    menu.window = XCreateWindow(dpy, RootWindow(dpy, frontend.screen), 0, 0, 1, 1,
                                static_cast<unsigned>(menu_border()), CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XStoreName(dpy, menu.window, "ciphrona digits");
    mark_popup_menu(menu.window);
}

bool is_right_release(const XEvent& event) {
    return event.type == ButtonRelease && event.xbutton.button == Button3;
}

bool is_left_release(const XEvent& event) {
    return held.release_left && is_right_release(event) && event.xany.window == held.left_release.xany.window &&
           event.xany.serial == held.left_release.xany.serial && event.xbutton.time == held.left_release.xbutton.time;
}

// Left over once the menu is gone: its own events, and the panel's crossings that its showing and
// hiding caused (a Leave would cancel the held press). The key presses typed over the menu stay, and
// so does the release left in the queue: they are the panel's. They still name the menu's window and
// carry positions on it, which the event loop does not look at (a key's position is overwritten by
// the next button event before anything reads it, and a release acts on the key position kept from
// its press, not on where it happened).
Bool is_stale_event(Display*, XEvent* event, XPointer) {
    bool crossing = event->type == EnterNotify || event->type == LeaveNotify;
    Window window = event->xany.window;
    if (window == menu.window) return event->type == KeyPress || is_left_release(*event) ? False : True;
    return crossing && window == frontend.panel_window ? True : False;
}

// Kept in a slot of `held` when taken: key presses and all else the event loop acts on. The rest is
// either kept apart (the exposures of the panel and the register window) or counts for nothing
// while the menu is up.
bool takes_a_slot(int type) {
    switch (type) {
        case Expose:
        case EnterNotify:
        case LeaveNotify:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case KeyRelease:
        case MapNotify:
        case UnmapNotify:
        case ConfigureNotify:
        case ReparentNotify:
        case GravityNotify:
        case CirculateNotify: return false;
        default: return true;
    }
}

// Once `held` is full: takes out of the queue only what the menu acts on itself or would drop
// anyway, and leaves all that would need a slot where it is, in its order. The right button's
// release is noted and left there too, so that it reaches the event loop after the keys typed
// before it; nothing behind it is taken.
Bool menu_takes(Display*, XEvent* event, XPointer) {
    if (held.release_left) return False;
    if (is_right_release(*event)) {
        held.release_left = true;
        held.left_release = *event;
        return False;
    }
    if (event->xany.window == menu.window) return event->type == KeyPress ? False : True;
    return takes_a_slot(event->type) ? False : True;
}

void hold_event(const XEvent& event) {
    if (note_exposure(&held.exposures, event)) return;
    // Crossings: the menu appearing under the pointer and its grab make the pointer leave the panel;
    // that is no movement of the user's and must not cancel the held press. Other buttons while the
    // right one is held count for nothing, as in the event loop.
    if (!takes_a_slot(event.type)) return;
    // never false: once the slots are full, take_event leaves such events in the queue
    if (held.count < MENU_HELD_EVENTS) held.events[held.count++] = event;
}

// Root position of the panel's inside, for moving the menu's events over to the panel.
void panel_origin(int* x, int* y) {
    Window child;
    Display* dpy = frontend.connection;
    XTranslateCoordinates(dpy, frontend.panel_window, RootWindow(dpy, frontend.screen), 0, 0, x, y, &child);
}

// Button 3 is still held, as the server sees it; the pointer position comes with the answer.
bool right_button_held(int* root_x, int* root_y) {
    Display* dpy = frontend.connection;
    Window root, child;
    int x, y;
    unsigned int mask = 0;
    XQueryPointer(dpy, frontend.panel_window, &root, &child, root_x, root_y, &x, &y, &mask);
    return (mask & Button3Mask) != 0;
}

// The right button's release for the panel, made here, at a root position.
void release_for_panel(XEvent* release, int root_x, int root_y) {
    Display* dpy = frontend.connection;
    int panel_x = 0, panel_y = 0;
    panel_origin(&panel_x, &panel_y);
    std::memset(release, 0, sizeof *release);
    release->xbutton.type = ButtonRelease;
    release->xbutton.display = dpy;
    release->xbutton.window = frontend.panel_window;
    release->xbutton.root = RootWindow(dpy, frontend.screen);
    release->xbutton.button = Button3;
    release->xbutton.same_screen = True;
    release->xbutton.x = root_x - panel_x;
    release->xbutton.y = root_y - panel_y;
    release->xbutton.x_root = root_x;
    release->xbutton.y_root = root_y;
}

// The next event for the menu, without waiting: any event while `held` has room, and once it is
// full only those menu_takes picks. False when there is none, and when the release was found left
// in the queue.
bool take_event(XEvent* event) {
    Display* dpy = frontend.connection;
    if (held.count < MENU_HELD_EVENTS) {
        if (XPending(dpy) == 0) return false;
        XNextEvent(dpy, event);
        return true;
    }
    // XPending counts the events left for the event loop as well: it is of no use here
    return XCheckIfEvent(dpy, event, menu_takes, nullptr) == True;
}

int entry_at(int x, int y) { return menu_entry_at(menu.place, x, y); }
int entry_at_root(int root_x, int root_y) { return menu_entry_at_root(menu.place, root_x, root_y); }

int release_entry(const XEvent& release) {
    if (release.xbutton.window == menu.window) return entry_at(release.xbutton.x, release.xbutton.y);
    return entry_at_root(release.xbutton.x_root, release.xbutton.y_root);
}

// Waits for the right button's release, however long the pointer rests; returns the entry it chose
// (0..9) or -1, and fills `release` with the release for the panel, unless it was left in the queue.
int wait_for_release(XEvent* release) {
    Display* dpy = frontend.connection;
    for (;;) {
        XEvent event;
        if (!take_event(&event)) {
            if (held.release_left) return release_entry(held.left_release);
            XFlush(dpy);
            pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
            if (poll(&connection, 1, MENU_POLL_MS) > 0) continue;
            int root_x = 0, root_y = 0;
            if (right_button_held(&root_x, &root_y)) continue;
            // the release, if the server sent it, came in ahead of that answer
            if (!take_event(&event)) {
                if (held.release_left) return release_entry(held.left_release);
                // released, and the release never reached us: stand in for it (it goes back
                // after the held events, in front of any left in the queue)
                release_for_panel(release, root_x, root_y);
                return entry_at_root(root_x, root_y);
            }
        }
        if (event.xany.window == menu.window && event.type == DestroyNotify) {
            // Gone without a choice: wait on for the release, which the panel gets now.
            menu.destroyed = true;
            continue;
        }
        if (event.xany.window == menu.window && !menu.destroyed) {
            switch (event.type) {
                case Expose:
                    if (event.xexpose.count == 0) paint_menu();
                    break;
                case MotionNotify: highlight(entry_at(event.xmotion.x, event.xmotion.y)); break;
                case EnterNotify:
                case LeaveNotify: highlight(entry_at(event.xcrossing.x, event.xcrossing.y)); break;
                case KeyPress: {
                    int panel_x = 0, panel_y = 0;
                    panel_origin(&panel_x, &panel_y);
                    event.xkey.window = frontend.panel_window;
                    event.xkey.subwindow = None;
                    event.xkey.x = event.xkey.x_root - panel_x;
                    event.xkey.y = event.xkey.y_root - panel_y;
                    hold_event(event);
                    break;
                }
                case ButtonRelease:
                    if (event.xbutton.button != Button3) break;
                    release_for_panel(release, event.xbutton.x_root, event.xbutton.y_root);
                    release->xbutton.time = event.xbutton.time;
                    release->xbutton.state = event.xbutton.state;
                    return entry_at(event.xbutton.x, event.xbutton.y);
                default: break;
            }
            continue;
        }
        if (is_right_release(event)) {
            // released before the menu's grab took over: the panel had it
            *release = event;
            return entry_at_root(event.xbutton.x_root, event.xbutton.y_root);
        }
        hold_event(event);
    }
}

// Everything kept while the menu was up goes back in front of the queue, in its order, the release
// last. When the slots ran out, the events that would have needed one are still in the queue behind
// these, the release among them in its place after the keys typed before it: the event loop then
// gets the held events, then the rest of the queue as it came, the release included.
void give_back(XEvent* release) {
    Display* dpy = frontend.connection;
    if (!held.release_left) XPutBackEvent(dpy, release);
    for (int i = held.count - 1; i >= 0; i--) XPutBackEvent(dpy, &held.events[i]);
    if (held.exposures.registers_exposed) XPutBackEvent(dpy, &held.exposures.registers_exposure);
    if (held.exposures.panel_exposed) XPutBackEvent(dpy, &held.exposures.panel_exposure);
}

}  // namespace

unsigned long digit_menu_window() { return menu.window; }

void forget_digit_menu() {
    note_window_gone(menu.window);
    menu.window = None;
    menu.destroyed = false;
}

int choose_digit(int menu_position) {
    Display* dpy = frontend.connection;
    if (!dpy || menu_position < 0 || menu_position >= static_cast<int>(sizeof MENU_KEYS)) return 0;
    int root_x = 0, root_y = 0;
    // A click already over: its release is on its way to the event loop, no menu is needed.
    if (!right_button_held(&root_x, &root_y)) return 0;

    if (menu.window == 0) create_menu_window();
    menu.menu_position = menu_position;
    int row = find_button(MENU_KEYS[menu_position]);
    copy_text(menu.title, row >= 0 ? BUTTONS[row].label : "");
    for (int i = text_length(menu.title) - 1; i >= 0 && menu.title[i] == ' '; i--) menu.title[i] = '\0';
    lay_out(root_x, root_y);

    XMoveResizeWindow(dpy, menu.window, menu.place.x, menu.place.y, static_cast<unsigned>(menu.place.width),
                      static_cast<unsigned>(menu.place.height));
    XMapRaised(dpy, menu.window);
    held.count = 0;
    held.exposures.panel_exposed = held.exposures.registers_exposed = false;
    held.release_left = false;
    int grab = XGrabPointer(dpy, menu.window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                                         EnterWindowMask | LeaveWindowMask,
                            GrabModeAsync, GrabModeAsync, None, frontend.arrow_cursor, CurrentTime);
    int entry = -1;
    XEvent release;
    bool have_release = false;
    menu.destroyed = false;
    if (grab == GrabSuccess) {
        entry = wait_for_release(&release);
        have_release = true;
        XUngrabPointer(dpy, CurrentTime);
    }
    if (!menu.destroyed) XUnmapWindow(dpy, menu.window);
    XSync(dpy, False);
    XEvent stale;
    while (XCheckIfEvent(dpy, &stale, is_stale_event, nullptr)) {
    }
    if (have_release) give_back(&release);
    if (menu.destroyed) {
        forget_digit_menu();
        return 0;
    }
    return entry >= 0 ? entry + 1 : 0;
}
