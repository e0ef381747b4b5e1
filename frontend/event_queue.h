// The program's own queue of X events, filled a bounded batch at a time, exposures first, and searched for the
// events a loop of its own (the digit menu's) waits for; translates nothing.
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
    bool panel_exposed, registers_exposed, tape_exposed;
    XEvent panel_exposure, registers_exposure, tape_exposure;
};
// Notes an Expose of the panel, the register window or the tape that ends its series (count 0); the rest of a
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

// What a search of the queue does with an event it meets.
enum EventPick {
    PICK_PASS,  // leaves it queued in its place and searches on
    PICK_TAKE,  // takes it out of the queue; the search ends with it
    PICK_SEE,   // leaves it queued in its place and gives a copy; the search ends with it
};

// The first event that `pick` takes or sees, among those queued and those arriving within wait_ms
// milliseconds: true and the event, or false when none came by then. Every event passed over stays
// queued in its order, except the exposures of the panel and the register window, which are noted
// as take_next_event notes them. While the ring is full, events passed over are left in Xlib's
// queue, so that the search never ends for want of room; nothing behind an event seen is taken.
bool take_matching_event(XEvent* event, EventPick (*pick)(const XEvent& event), int wait_ms);
// Queues `event` behind every event the queue holds, ahead of any it has not taken in yet.
void queue_event_last(const XEvent& event);
