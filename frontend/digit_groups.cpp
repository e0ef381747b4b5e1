// The display's number in digit groups.
#include "frontend/digit_groups.h"

#include "engine/calc_state.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/preferences.h"

#include <cstring>

namespace {

bool is_digit_of(char c, int base) {
    int d = digit_value(static_cast<unsigned char>(c));
    return d >= 0 && d < RADIX[base];
}

// The whole-number part: the run of digits from the first one, up to the point or an exponent.
void whole_part(const char* text, int base, int* first, int* end) {
    int i = 0;
    while (text[i] != '\0' && !is_digit_of(text[i], base)) i++;
    *first = i;
    while (is_digit_of(text[i], base)) {
        // In hexadecimal e is a digit; followed by a sign it starts the exponent.
        if (text[i] == 'e' && (text[i + 1] == '+' || text[i + 1] == '-')) break;
        i++;
    }
    *end = i;
}

}  // namespace

int digit_group_size(int base) { return base == BASE_BIN || base == BASE_HEX ? 4 : 3; }

int gaps_before(const char* text, int index, int base) {
    if (base < BASE_BIN || base > BASE_HEX) base = BASE_DEC;
    int first = 0, end = 0;
    whole_part(text, base, &first, &end);
    const int group = digit_group_size(base), digits = end - first;
    if (digits <= group) return 0;
    // Gaps lie before the digits first + k, 0 < k < digits, where digits - k is a multiple of the group.
    int last = index < end ? index : end;
    int gaps = 0;
    for (int k = 1; first + k <= last && k < digits; k++)
        if ((digits - k) % group == 0) gaps++;
    return gaps;
}

int digit_group_width(const char* text, int base) {
    if (!preferences.group_digits) return 0;
    return gaps_before(text, static_cast<int>(std::strlen(text)), base) * scaled(DIGIT_GROUP_GAP);
}

void draw_number_text(Window window, int x, int y, int font, int slot, const char* text, int base, bool erase) {
    if (digit_group_width(text, base) == 0) {
        if (erase) erase_text(window, x, y, font, slot, text);
        else draw_text(window, x, y, font, slot, text);
        return;
    }
    // Piece by piece, each group where the width of what is before it and the gaps put it.
    const int length = static_cast<int>(std::strlen(text));
    int start = 0;
    while (start < length) {
        int end = start + 1;
        while (end < length && gaps_before(text, end, base) == gaps_before(text, start, base)) end++;
        char piece[TEXT_SIZE];
        const int piece_length = end - start < TEXT_SIZE - 1 ? end - start : TEXT_SIZE - 1;
        copy_text(piece, static_cast<std::size_t>(piece_length + 1), text + start);
        int at = x + text_width(font, text, start) + gaps_before(text, start, base) * scaled(DIGIT_GROUP_GAP);
        if (erase) erase_text(window, at, y, font, slot, piece);
        else draw_text(window, at, y, font, slot, piece);
        start = end;
    }
}
