// The pasted-text filter: picks the number out of a pasted text and types it as key presses; no X.
#pragma once

constexpr int PASTE_TEXT_MAX = 64;  // a longer pasted text is refused whole

// A paste is taken: no second key awaited, no help text shown, no error lock.
bool paste_accepted();
// Type a pasted text as key presses: only what forms a number in the current base. A lone comma
// in a text without a point is the point ("3,5"); otherwise commas group digits ("1,234.5").
void type_pasted_text(const char* text, int length);
