// Copy and paste of the number through the X selections PRIMARY and CLIPBOARD: the ICCCM protocol of
// owner and requestor; which input copies or pastes is the event loop's, what is typed the paste filter's.
#pragma once

#include "frontend/paste_filter.h"

#include <X11/Xlib.h>

constexpr unsigned long PASTE_TIMEOUT_MS = 1000;  // a later reply to a paste request is dropped

// Make the program the owner of PRIMARY and CLIPBOARD with the display text, and mark the strip.
void copy_display(Time time);
// Make the program the owner of PRIMARY and CLIPBOARD with `length` characters of `text`, which must
// stay as it is while they are held; false when it owns neither. Marks nothing.
bool offer_text(const char* text, int length, Time time);
// The same with the value held in full (full_precision_text) in place of the display text.
void copy_full_precision(Time time);
// Ask for PRIMARY (CLIPBOARD when PRIMARY has no owner); the reply arrives as a SelectionNotify.
void request_paste(Time time);
// Ask for CLIPBOARD alone (Control+V).
void request_clipboard_paste(Time time);

// The selection events the event loop hands over.
void answer_selection_request(const XSelectionRequestEvent* request);
void selection_cleared(const XSelectionClearEvent* clear);
void selection_arrived(const XSelectionEvent* notify);
