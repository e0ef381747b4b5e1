// The pasted-text filter: picks the number out of a pasted text and types it as key presses; no X.
#pragma once

constexpr int PASTE_TEXT_MAX = 64;  // a longer pasted text is refused whole

// A paste is taken: no second key awaited, no help text shown, no error lock.
bool paste_accepted();
// Type a pasted text as key presses: only what forms a number in the current base. A lone comma
// in a text without a point is the point ("3,5"); otherwise commas group digits ("1,234.5"). The
// minus signs U+2212, U+FE63 and U+FF0D (as UTF-8) are '-'. A run of digits, points and grouping
// commas with a second point in it ("192.168.1.1", "1.2.3") makes the text no number. False, with
// nothing typed, when the text is refused: too long, no number, or not taken now.
bool type_pasted_text(const char* text, int length);
