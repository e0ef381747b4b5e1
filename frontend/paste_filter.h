// The pasted-text filter: picks the number out of a pasted text and types it as key presses; no X.
#pragma once

constexpr int PASTE_TEXT_MAX = 64;  // a longer pasted text is refused whole

// A paste is taken: no second key awaited, no help text shown, no error lock.
bool paste_accepted();
// Type a pasted text as key presses: only what forms a number in the current base. The separator
// shown ('.' unless decimalSeparator or locale makes it ',') is the point and the other mark groups
// digits; but a lone other mark in a text without the separator is the point. With '.': "3,5" is
// 3.5, "1,234.5" 1234.5, "1.234,5" 1.2345 (the comma groups). With ',': "3.5" is 3.5, "1.234,5"
// 1234.5, "1,234.5" 1.2345 (the point groups). The minus signs U+2212, U+FE63 and U+FF0D (as
// UTF-8) are '-'. A run of digits, points and grouping marks with a second point in it
// ("192.168.1.1", "1.2.3" with '.') makes the text no number. False, with
// nothing typed, when the text is refused: too long, no number, or not taken now.
bool type_pasted_text(const char* text, int length);
