// The program's own queue of X events.
//
// Xlib's queue is a list that XCheckMaskEvent searches from its head, so serving exposures first
// straight from it costs a search of the whole backlog per event, and every search that finds no
// exposure reads all that the server has sent into it, where the memory stays. Here the events
// are taken out of Xlib as they arrive, a bounded batch at a time, into a fixed ring; exposures
// of the two windows are only noted (one repaint serves any number of them), so they come out
// ahead of the events around them in the batch, and every event costs a constant amount of work.
//
// A loop of its own, such as the digit menu's, takes only the events it wants (take_matching_event),
// as dwm's movemouse does from Xlib's queue: the ring is searched first, then what arrives; the
// events passed over go into the ring in order, and once it is full they stay in Xlib's queue, out
// of which only the wanted ones are taken.
#include "frontend/event_queue.h"

#include "frontend/display_setup.h"
#include "frontend/tape_window.h"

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

bool exposed() {
    return queue.exposures.panel_exposed || queue.exposures.registers_exposed || queue.exposures.tape_exposed;
}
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

// Whether an event can be taken without waiting. What the connection holds may be errors or
// replies alone (drawing on a window another client destroyed earns a stream of errors), after
// which XNextEvent would wait for an event that may never come, with the events already taken in
// left unhandled. So it is read first, only when Xlib holds no event, and counts only once Xlib
// holds one. That read takes all the connection has ready into Xlib's queue, as XNextEvent's own
// read does (see release_spare_entries for its memory).
bool event_ready(Display* dpy) {
    if (XEventsQueued(dpy, QueuedAlready) > 0) return true;
    return connection_readable(dpy) && XEventsQueued(dpy, QueuedAfterReading) > 0;
}

// Takes what has arrived, without waiting: the events Xlib holds, then what the connection has
// ready, while the ring has room and within the batch limit.
void fill() {
    Display* dpy = frontend.connection;
    queue.ran_dry = false;
    for (int taken = 0; taken < EVENT_BATCH_LIMIT && queue.count < EVENT_QUEUE_SIZE; taken++) {
        if (!event_ready(dpy)) {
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

// Takes ring entry `index` (0 the oldest) out of the ring; the entries behind it move up one.
void remove_from_ring(int index) {
    for (int i = index; i + 1 < queue.count; i++)
        queue.events[(queue.head + i) % EVENT_QUEUE_SIZE] = queue.events[(queue.head + i + 1) % EVENT_QUEUE_SIZE];
    queue.count--;
}

// One run of take_matching_event.
struct Search {
    EventPick (*pick)(const XEvent& event);
    XEvent* found;
    bool taken;  // Xlib's predicate picked the event it gave (else it is an exposure to note)
    bool seen;   // an event was seen in Xlib's queue, where it stays
};

bool search_ring(Search* search) {
    for (int i = 0; i < queue.count; i++) {
        const XEvent& queued = queue.events[(queue.head + i) % EVENT_QUEUE_SIZE];
        switch (search->pick(queued)) {
            case PICK_PASS: continue;
            case PICK_TAKE:
                *search->found = queued;
                remove_from_ring(i);
                return true;
            case PICK_SEE: *search->found = queued; return true;
        }
    }
    return false;
}

// Xlib's predicate while the ring is full: the event the search ends with, and the exposures, which
// need no room; nothing behind an event seen.
Bool picked_in_xlib(Display*, XEvent* event, XPointer argument) {
    Search* search = reinterpret_cast<Search*>(argument);
    if (search->seen) return False;
    switch (search->pick(*event)) {
        case PICK_PASS: search->taken = false; return event->type == Expose ? True : False;
        case PICK_TAKE: search->taken = true; return True;
        case PICK_SEE:
            search->seen = true;
            *search->found = *event;
            return False;
    }
    return False;
}

// Searches what has arrived, without waiting; events passed over go into the ring, in their order,
// while it has room, and stay in Xlib's queue once it is full.
bool search_arrived(Search* search) {
    Display* dpy = frontend.connection;
    for (;;) {
        if (queue.count == EVENT_QUEUE_SIZE) {
            XEvent event;
            search->seen = false;
            while (XCheckIfEvent(dpy, &event, picked_in_xlib, reinterpret_cast<XPointer>(search))) {
                if (search->taken) {
                    *search->found = event;
                    return true;
                }
                note_exposure(&queue.exposures, event);
            }
            return search->seen;
        }
        if (!event_ready(dpy)) return false;
        XEvent event;
        XNextEvent(dpy, &event);
        EventPick pick = search->pick(event);
        if (pick == PICK_TAKE) {
            *search->found = event;
            return true;
        }
        take_in(event);
        if (pick == PICK_SEE) {
            *search->found = event;
            return true;
        }
    }
}

}  // namespace

bool take_matching_event(XEvent* event, EventPick (*pick)(const XEvent& event), int wait_ms) {
    Display* dpy = frontend.connection;
    Search search{pick, event, false, false};
    if (search_ring(&search)) return true;
    long long deadline = monotonic_ms() + wait_ms;
    for (;;) {
        if (search_arrived(&search)) return true;
        long long left = deadline - monotonic_ms();
        if (left <= 0) return false;
        XFlush(dpy);
        // Flushing may have read events; once the ring is full, those passed over stay in Xlib's queue.
        if (queue.count == EVENT_QUEUE_SIZE || XEventsQueued(dpy, QueuedAlready) == 0) {
            pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left));
        }
    }
}

void queue_event_last(const XEvent& event) {
    if (queue.count < EVENT_QUEUE_SIZE) {
        queue.events[(queue.head + queue.count++) % EVENT_QUEUE_SIZE] = event;
        return;
    }
    // The ring is full: the event goes in front of Xlib's queue, which the ring takes from next.
    XEvent copy = event;
    XPutBackEvent(frontend.connection, &copy);
}

bool note_exposure(NotedExposures* notes, const XEvent& event) {
    if (event.type != Expose) return false;
    if (event.xexpose.count != 0) return true;
    if (event.xexpose.window == frontend.panel_window) {
        notes->panel_exposed = true;
        notes->panel_exposure = event;
    } else if (event.xexpose.window == frontend.register_window) {
        notes->registers_exposed = true;
        notes->registers_exposure = event;
    } else if (event.xexpose.window == tape_window() && tape_window() != None) {
        notes->tape_exposed = true;
        notes->tape_exposure = event;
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
    if (queue.exposures.tape_exposed) {
        queue.exposures.tape_exposed = false;
        *event = queue.exposures.tape_exposure;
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
        *event = queue.exposures.panel_exposed       ? queue.exposures.panel_exposure
                 : queue.exposures.registers_exposed ? queue.exposures.registers_exposure
                                                     : queue.exposures.tape_exposure;
    else if (queue.count > 0)
        *event = queue.events[queue.head];
    return anything_queued();
}

bool events_queued() {
    fill();
    return anything_queued();
}
