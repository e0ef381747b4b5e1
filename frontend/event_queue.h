// The program's own queue of X events, filled a bounded batch at a time, exposures first; translates nothing.
#pragma once

#include <X11/Xlib.h>

// Events kept apart from Xlib's queue, in their order; exposures need no room.
constexpr int EVENT_QUEUE_SIZE = 256;
// At most this many events are taken out of Xlib at one go, exposures included, so that a flood
// costs the same small amount of work per event wherever it comes from.
constexpr int EVENT_BATCH_LIMIT = 1024;

// The last exposure of each of the two windows that asks for a repaint, kept until it is served: one
// repaint serves any number of them.
struct NotedExposures {
    bool panel_exposed, registers_exposed;
    XEvent panel_exposure, registers_exposure;
};
// Notes an Expose of the panel or the register window that ends its series (count 0); the rest of a
// series, and exposures of any other window, are passed over. False for any other event.
bool note_exposure(NotedExposures* notes, const XEvent& event);

// While events keep coming in, exposures are served at most once in this many milliseconds.
constexpr long long EXPOSURE_INTERVAL_MS = 20;

// The next event: an exposure of the panel or the register window if one came in (one for any
// number of them, with count 0), else the oldest other event; waits when there is none.
void take_next_event(XEvent* event);
// The exposure of either window taken in since the last one given out, if any: true and the event
// (with count 0), else false. Never waits.
bool take_queued_exposure(XEvent* event);
// The event take_next_event would give now, left in the queue; false when none has arrived.
bool peek_next_event(XEvent* event);
// Whether take_next_event has an event to give without waiting, after taking in what has arrived
// (what Xlib holds and what the connection has ready; an event the queue passes over, such as an
// exposure of another window, counts for nothing).
bool events_queued();
