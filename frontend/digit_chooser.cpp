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

bool is_pointer_event(int type) {
    return type == ButtonPress || type == ButtonRelease || type == MotionNotify || type == EnterNotify ||
           type == LeaveNotify;
}

// While the menu is up it takes its own events and the pointer's: the crossings that its showing and
// its grab cause would cancel the held press, and other buttons count for nothing while the right
// one is held, as in the event loop. The right button's release is seen and stays queued, so that
// the event loop gets it after the keys typed before it. Key presses over the menu are the panel's:
// the event loop reads no position from a key press.
EventPick menu_pick(const XEvent& event) {
    if (is_right_release(event)) return PICK_SEE;
    if (event.xany.window == menu.window) return event.type == KeyPress ? PICK_PASS : PICK_TAKE;
    return is_pointer_event(event.type) ? PICK_TAKE : PICK_PASS;
}

// Left over once the menu is gone: its own events, and the panel's crossings that its hiding caused.
// The key presses typed over the menu and the release stay for the event loop.
EventPick stale_pick(const XEvent& event) {
    if (event.type == KeyPress || is_right_release(event)) return PICK_PASS;
    if (event.xany.window == menu.window) return PICK_TAKE;
    bool crossing = event.type == EnterNotify || event.type == LeaveNotify;
    return crossing && event.xany.window == frontend.panel_window ? PICK_TAKE : PICK_PASS;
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

// The right button was released and its release never came: one made here, at a root position, goes
// to the panel behind the events that came.
void queue_release_for_panel(int root_x, int root_y) {
    Display* dpy = frontend.connection;
    int panel_x = 0, panel_y = 0;
    Window child;
    XTranslateCoordinates(dpy, frontend.panel_window, RootWindow(dpy, frontend.screen), 0, 0, &panel_x, &panel_y,
                          &child);
    XEvent release;
    std::memset(&release, 0, sizeof release);
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = dpy;
    release.xbutton.window = frontend.panel_window;
    release.xbutton.root = RootWindow(dpy, frontend.screen);
    release.xbutton.button = Button3;
    release.xbutton.same_screen = True;
    release.xbutton.x = root_x - panel_x;
    release.xbutton.y = root_y - panel_y;
    release.xbutton.x_root = root_x;
    release.xbutton.y_root = root_y;
    queue_event_last(release);
}

int entry_at(int x, int y) { return menu_entry_at(menu.place, x, y); }
int entry_at_root(int root_x, int root_y) { return menu_entry_at_root(menu.place, root_x, root_y); }

// The entry a release chose: on the menu's window when its grab took it, on the panel's before.
int release_entry(const XEvent& release) {
    if (release.xbutton.window == menu.window) return entry_at(release.xbutton.x, release.xbutton.y);
    return entry_at_root(release.xbutton.x_root, release.xbutton.y_root);
}

// Waits for the right button's release, however long the pointer rests; returns the entry it chose
// (0..9) or -1. The release stays queued for the event loop.
int wait_for_release() {
    for (;;) {
        XEvent event;
        if (!take_matching_event(&event, menu_pick, MENU_POLL_MS)) {
            int root_x = 0, root_y = 0;
            if (right_button_held(&root_x, &root_y)) continue;
            // the release, if the server sent it, came in ahead of that answer
            if (!take_matching_event(&event, menu_pick, 0)) {
                queue_release_for_panel(root_x, root_y);
                return entry_at_root(root_x, root_y);
            }
        }
        if (is_right_release(event)) return release_entry(event);
        if (event.xany.window != menu.window) continue;  // the pointer elsewhere
        if (event.type == DestroyNotify) {
            // Gone without a choice: wait on for the release, which the panel gets now.
            menu.destroyed = true;
            continue;
        }
        if (menu.destroyed) continue;
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) paint_menu();
                break;
            case MotionNotify: highlight(entry_at(event.xmotion.x, event.xmotion.y)); break;
            case EnterNotify:
            case LeaveNotify: highlight(entry_at(event.xcrossing.x, event.xcrossing.y)); break;
            default: break;
        }
    }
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
    int grab = XGrabPointer(dpy, menu.window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                                         EnterWindowMask | LeaveWindowMask,
                            GrabModeAsync, GrabModeAsync, None, arrow_pointer(), CurrentTime);
    int entry = -1;
    menu.destroyed = false;
    if (grab == GrabSuccess) {
        entry = wait_for_release();
        XUngrabPointer(dpy, CurrentTime);
    }
    if (!menu.destroyed) XUnmapWindow(dpy, menu.window);
    XSync(dpy, False);
    XEvent stale;
    while (take_matching_event(&stale, stale_pick, 0)) {
    }
    if (menu.destroyed) {
        forget_digit_menu();
        return 0;
    }
    return entry >= 0 ? entry + 1 : 0;
}
