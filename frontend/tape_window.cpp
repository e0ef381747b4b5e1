// The paper tape's window.
//
// The engine hands each line over whole (tape_line); the ring keeps it in a fixed field, so no line
// costs an allocation. The window is made the first time the tape is shown, so a program that never
// shows it makes no window and draws nothing more; from then on lines are recorded, hidden or not.
// The window shows the newest lines that fit, from the top; a new line brings the view back to the
// newest. A copied line's number is drawn inverted, as the display's is, while the program holds the
// selections with it.
//
// A new line at the bottom of a full window moves the lines above it up by one step within the
// server (XCopyArea) and draws only itself, leaving the same pixels as a repaint of the whole window:
// each line draws within its own step, so the moved pixels are those the lines would draw one step
// higher. The copy is made only while the server reports the whole window visible, so that every
// pixel it reads is there; otherwise, or when a font's lines would overlap, the window is repainted.
#include "frontend/tape_window.h"

#include "engine/calc_state.h"
#include "engine/tape.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"
#include "frontend/preferences.h"
#include "frontend/selection.h"
#include "frontend/window_options.h"
#include "frontend/wm_properties.h"

#include <X11/keysym.h>


TapeState tape;
void (*after_tape_line)();

namespace {

GC copy_gc;  // for moving the window's pixels: no GraphicsExpose or NoExpose events

long oldest_line() { return tape.made > TAPE_LINES ? tape.made - TAPE_LINES : 0; }
long line_count() { return tape.made - oldest_line(); }
const TapeEntry& entry(long n) { return tape.lines[n % TAPE_LINES]; }

// The line shown on window line `row`, or -1 for none.
long line_on_row(int row) {
    const int visible = tape_visible_lines();
    const long count = line_count();
    const long last = tape.made - 1 - tape.scrolled;
    long first = last - visible + 1;
    if (count < visible) first = oldest_line();
    const long n = first + row;
    return n >= oldest_line() && n <= last ? n : -1;
}

void make_window() {
    Display* dpy = frontend.connection;
    const int border = window_border();
    const Point at = tape_window_below({frontend.places.panel.x + border, frontend.places.panel.y + border,
                                        panel_width(), border, 0, 0, 0},
                                       0);
    tape.window = XCreateSimpleWindow(dpy, RootWindow(dpy, frontend.screen), at.x, at.y,
                                      static_cast<unsigned>(tape_window_width()),
                                      static_cast<unsigned>(tape_window_height()), static_cast<unsigned>(border),
                                      frontend.black_pixel, frontend.white_pixel);
    XSelectInput(dpy, tape.window,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | KeyPressMask | EnterWindowMask |
                     LeaveWindowMask | VisibilityChangeMask);
    if (copy_gc == nullptr) {
        XGCValues values{};
        values.graphics_exposures = False;
        copy_gc = XCreateGC(dpy, tape.window, GCGraphicsExposures, &values);
    }
    set_tape_properties(tape.window, at.x, at.y);
}

// The number of a line and where it starts across.
struct NumberPlace {
    int x, width;
};
NumberPlace number_place(const TapeEntry& line) {
    const int x = tape_text_x() + text_width(FONT_NORMAL, line.text, line.number_start);
    return {x, text_width(FONT_NORMAL, line.text + line.number_start, line.number_length)};
}

void draw_row(int row) {
    const long n = line_on_row(row);
    if (n < 0) return;
    const TapeEntry& line = entry(n);
    // Drawn and copied with the separator shown, as the display is; kept with the point.
    char shown[TAPE_LINE_SIZE];
    copy_text(shown, line.text);
    with_separator(shown);
    draw_text(tape.window, tape_text_x(), tape_line_baseline(row), FONT_NORMAL, PAL_BLACK, shown);
    if (n + 1 != tape.marked || line.number_length == 0) return;
    const FontExtents extents = font_extents(FONT_NORMAL);
    const NumberPlace place = number_place(line);
    const Rect box = tape_highlight_box(row, place.x, place.width, extents.ascent, extents.descent);
    fill_rect(tape.window, box.x, box.y, box.width, box.height, PAL_BLACK);
    draw_text(tape.window, place.x, tape_line_baseline(row), FONT_NORMAL, PAL_WHITE, shown + line.number_start,
              line.number_length);
}

// The top of row 0's step: where its highlight box begins, the most any of its drawing reaches up.
// Row n's step starts n steps below. False when a row's drawing is taller than a step.
bool row_steps(int* top, int* step) {
    const FontExtents extents = font_extents(FONT_NORMAL);
    const Rect box = tape_highlight_box(0, 0, 0, extents.ascent, extents.descent);
    *top = box.y;
    *step = tape_line_baseline(1) - tape_line_baseline(0);
    return box.height <= *step;
}

// The newest line was added with the view at the newest, `before` lines on the tape until then.
void draw_newest_line(long before) {
    const int visible = tape_visible_lines();
    if (before < visible) {
        draw_row(static_cast<int>(before));  // a row left blank until now
        return;
    }
    int top = 0, step = 0;
    if (!tape.unobscured || copy_gc == nullptr || !row_steps(&top, &step)) {
        paint_tape();
        return;
    }
    Display* dpy = frontend.connection;
    const int width = tape_window_width(), height = tape_window_height();
    XCopyArea(dpy, tape.window, tape.window, copy_gc, 0, step, static_cast<unsigned>(width),
              static_cast<unsigned>(height - step), 0, 0);
    // What the oldest row drew above its step moved above row 0's: blank there.
    if (top > 0) fill_rect(tape.window, 0, 0, width, top, PAL_WHITE);
    // The rows whose steps reach into the bottom step, which the copy did not fill, drawn afresh in
    // steps of their own.
    int first = (height - step - top) / step;
    if (first > visible - 1) first = visible - 1;
    if (first < 0) first = 0;
    const int from = top + first * step;
    fill_rect(tape.window, 0, from, width, height - from, PAL_WHITE);
    for (int row = first; row < visible; row++) draw_row(row);
}

}  // namespace

void tape_line(const char* text, int number_start, int number_length, int kind) {
    TapeEntry& line = tape.lines[tape.made % TAPE_LINES];
    const int length = static_cast<int>(copy_text(line.text, text != nullptr ? text : ""));
    if (number_start < 0 || number_length < 0 || number_start + number_length > length) number_start = number_length = 0;
    line.number_start = static_cast<unsigned char>(number_start);
    line.number_length = static_cast<unsigned char>(number_length);
    line.kind = static_cast<unsigned char>(kind);
    const long before = line_count();
    const bool at_newest = tape.scrolled == 0;
    bool drawn = false;
    if (tape.marked == tape.made - TAPE_LINES + 1) {
        unmark_tape();  // the marked line goes
        drawn = true;
    }
    tape.made++;
    tape.scrolled = 0;
    if (tape.shown && tape.window != None) {
        if (at_newest && !drawn)
            draw_newest_line(before);
        else
            paint_tape();
    }
    if (after_tape_line != nullptr) after_tape_line();
}

void start_tape() {
    if (!read_switch(frontend.connection, "tape")) return;
    // Shown once the panel is: by then a window manager has framed it, and the tape goes below the frame.
    tape_recording = true;
    tape.shown_with_panel = true;
}

void tape_panel_exposed() {
    if (!tape.shown_with_panel) return;
    tape.shown_with_panel = false;
    if (!tape.shown) toggle_tape_window();
}

void toggle_tape(const XKeyEvent*) { toggle_tape_window(); }

void toggle_tape_window() {
    Display* dpy = frontend.connection;
    tape.shown = !tape.shown;
    if (!tape.shown) {
        XWithdrawWindow(dpy, tape.window, frontend.screen);
        tape.pointer_inside = false;
        tape.unobscured = false;
        return;
    }
    tape_recording = true;
    if (tape.window == None) make_window();
    place_tape_window(tape.window);
    XMapWindow(dpy, tape.window);
}

Window tape_window() { return tape.window; }

void paint_tape() {
    if (!tape.shown || tape.window == None) return;
    clear_window(tape.window, PAL_WHITE);
    for (int row = 0; row < tape_visible_lines(); row++) draw_row(row);
}

bool tape_visibility(const XVisibilityEvent* visibility) {
    if (tape.window == None || visibility->window != tape.window) return false;
    // Only the server's own word counts: a made-up one could have pixels copied that are not there.
    if (visibility->send_event) return true;
    tape.unobscured = visibility->state == VisibilityUnobscured;
    return true;
}

void scroll_tape(int lines) {
    const long most = line_count() > tape_visible_lines() ? line_count() - tape_visible_lines() : 0;
    long scrolled = tape.scrolled + static_cast<long>(lines);
    if (scrolled > most) scrolled = most;
    if (scrolled < 0) scrolled = 0;
    if (scrolled == tape.scrolled) return;
    tape.scrolled = static_cast<int>(scrolled);
    paint_tape();
}

bool tape_button(const XButtonEvent* button) {
    if (tape.window == None || button->window != tape.window) return false;
    if (button->type != ButtonPress) return true;
    switch (button->button) {
        case Button4: scroll_tape(TAPE_WHEEL_LINES); break;
        case Button5: scroll_tape(-TAPE_WHEEL_LINES); break;
        case Button1: {
            const int row = tape_line_at(button->y);
            const long n = row >= 0 ? line_on_row(row) : -1;
            if (n < 0 || entry(n).number_length == 0) break;
            const TapeEntry& line = entry(n);
            // Kept for the selections' owner to answer from, whatever the ring takes in meanwhile.
            static char number[TAPE_LINE_SIZE];
            copy_text(number, static_cast<std::size_t>(line.number_length) + 1, line.text + line.number_start);
            with_separator(number);
            if (!offer_text(number, line.number_length, button->time)) break;
            if (display_highlighted()) draw_display_highlight(false);
            tape.marked = n + 1;
            paint_tape();
            break;
        }
        default: break;
    }
    return true;
}

bool tape_crossing(const XCrossingEvent* crossing) {
    if (tape.window == None || crossing->window != tape.window) return false;
    tape.pointer_inside = crossing->type == EnterNotify;
    return true;
}

bool tape_scroll_key(KeySym keysym) {
    if (!tape.shown || !tape.pointer_inside) return false;
    const int page = tape_visible_lines() - 1;
    if (keysym == XK_Prior || keysym == XK_KP_Prior) {
        scroll_tape(page);
        return true;
    }
    if (keysym == XK_Next || keysym == XK_KP_Next) {
        scroll_tape(-page);
        return true;
    }
    return false;
}

bool copy_tape_over_pointer(Time time) {
    if (!tape.shown || !tape.pointer_inside) return false;
    static char text[TAPE_TEXT_SIZE];
    int length = 0;
    for (long n = oldest_line(); n < tape.made; n++) {
        length += static_cast<int>(copy_text(text + length, TAPE_TEXT_SIZE - length, entry(n).text));
        if (length < TAPE_TEXT_SIZE - 1) text[length++] = '\n';
        text[length] = '\0';
    }
    with_separator(text);
    if (offer_text(text, length, time)) {
        if (display_highlighted()) draw_display_highlight(false);
        unmark_tape();
    }
    return true;
}

void unmark_tape() {
    if (tape.marked == 0) return;
    tape.marked = 0;
    paint_tape();
}

void tape_window_gone() {
    tape.window = None;
    tape.shown = false;
    tape.pointer_inside = false;
    tape.unobscured = false;
}
