// The program's own queue of X events.
//
// Xlib's queue is a list that XCheckMaskEvent searches from its head, so serving exposures first
// straight from it costs a search of the whole backlog per event, and every search that finds no
// exposure reads all that the server has sent into it, where the memory stays. Here the events
// are taken out of Xlib as they arrive, a bounded batch at a time, into a fixed ring; exposures
// of the two windows are only noted (one repaint serves any number of them), so they come out
// ahead of the events around them in the batch, and every event costs a constant amount of work.
#include "frontend/event_queue.h"

#include "frontend/display_setup.h"

#include <X11/Xlibint.h>
#include <malloc.h>
#include <poll.h>
#include <time.h>

namespace {

struct EventQueue {
    XEvent events[EVENT_QUEUE_SIZE];  // a ring, oldest at `head`
    int head;
    int count;
    NotedExposures exposures;
    bool ran_dry;                // the last fill took all that had arrived
    long long exposure_given_ms;  // when an exposure was last given out
};

EventQueue queue;

void take_in(const XEvent& event) {
    if (note_exposure(&queue.exposures, event)) return;
    // never false: fill stops when the ring is full
    if (queue.count < EVENT_QUEUE_SIZE) queue.events[(queue.head + queue.count++) % EVENT_QUEUE_SIZE] = event;
}

bool exposed() { return queue.exposures.panel_exposed || queue.exposures.registers_exposed; }
bool anything_queued() { return queue.count > 0 || exposed(); }

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// An exposure goes ahead of every other event, unless one was served a moment ago and more
// events are coming in: then it waits for the interval, taking in the exposures that follow.
bool exposure_due() {
    if (!exposed()) return false;
    if (queue.count == 0 && queue.ran_dry) return true;
    return monotonic_ms() - queue.exposure_given_ms >= EXPOSURE_INTERVAL_MS;
}

// Whether the server has sent more than Xlib has read.
bool connection_readable(Display* dpy) {
    pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
    return poll(&connection, 1, 0) > 0;
}

// Takes what has arrived, without waiting: the events Xlib holds, then what the connection has
// ready, while the ring has room and within the batch limit. XNextEvent reads one buffer of the
// connection at a time; XPending or XEventsQueued after reading would read all the server has
// queued for the program into Xlib's queue (see release_spare_entries for its memory).
void fill() {
    Display* dpy = frontend.connection;
    queue.ran_dry = false;
    for (int taken = 0; taken < EVENT_BATCH_LIMIT && queue.count < EVENT_QUEUE_SIZE; taken++) {
        if (XEventsQueued(dpy, QueuedAlready) == 0 && !connection_readable(dpy)) {
            queue.ran_dry = true;
            return;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        take_in(event);
    }
}

// Xlib keeps every queue entry it ever needed on a free list of its own and never gives one back,
// so a burst that once got ahead of the program (Xlib reads all that the server has sent whenever
// it reads) would hold its memory for good. Before the program waits, the entries past a few
// kept for the next events go back to the allocator, and after a large release its free pages go
// back to the system. Each entry is given back once, so this costs a constant amount per event
// that came in.
constexpr int SPARE_ENTRIES_KEPT = 64;
constexpr int ENTRIES_WORTH_TRIMMING = 4096;

void release_spare_entries(Display* dpy) {
    _XQEvent* last_kept = dpy->qfree;
    for (int kept = 1; last_kept != nullptr && kept < SPARE_ENTRIES_KEPT; kept++) last_kept = last_kept->next;
    if (last_kept == nullptr) return;
    int released = 0;
    for (_XQEvent* entry = last_kept->next; entry != nullptr; released++) {
        _XQEvent* next = entry->next;
        Xfree(entry);
        entry = next;
    }
    last_kept->next = nullptr;
    if (released >= ENTRIES_WORTH_TRIMMING) malloc_trim(0);
}

}  // namespace

bool note_exposure(NotedExposures* notes, const XEvent& event) {
    if (event.type != Expose) return false;
    if (event.xexpose.count != 0) return true;
    if (event.xexpose.window == frontend.panel_window) {
        notes->panel_exposed = true;
        notes->panel_exposure = event;
    } else if (event.xexpose.window == frontend.register_window) {
        notes->registers_exposed = true;
        notes->registers_exposure = event;
    }
    return true;
}

bool take_queued_exposure(XEvent* event) {
    if (exposed()) queue.exposure_given_ms = monotonic_ms();
    if (queue.exposures.panel_exposed) {
        queue.exposures.panel_exposed = false;
        *event = queue.exposures.panel_exposure;
        return true;
    }
    if (queue.exposures.registers_exposed) {
        queue.exposures.registers_exposed = false;
        *event = queue.exposures.registers_exposure;
        return true;
    }
    return false;
}

void take_next_event(XEvent* event) {
    Display* dpy = frontend.connection;
    fill();
    for (;;) {
        if (exposure_due()) {
            take_queued_exposure(event);
            return;
        }
        if (queue.count > 0) break;
        if (exposed()) {
            fill();  // an exposure waits for its interval while more come in
            continue;
        }
        release_spare_entries(dpy);
        XEvent arrived;
        XNextEvent(dpy, &arrived);  // waits
        take_in(arrived);
        fill();
    }
    *event = queue.events[queue.head];
    queue.head = (queue.head + 1) % EVENT_QUEUE_SIZE;
    queue.count--;
}

bool peek_next_event(XEvent* event) {
    fill();
    if (exposure_due() || (exposed() && queue.count == 0))
        *event = queue.exposures.panel_exposed ? queue.exposures.panel_exposure : queue.exposures.registers_exposure;
    else if (queue.count > 0)
        *event = queue.events[queue.head];
    return anything_queued();
}

bool events_queued() {
    fill();
    return anything_queued();
}
