// The preferences, read from the resource database under the program's name.
#include "frontend/preferences.h"

#include "engine/calc_state.h"
#include "frontend/window_options.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>

Preferences preferences = {'.', PALETTE_LIGHT, {}, false, false, false, false, false, false};

// Each face keeps its hue; every fill is dark enough for the light text (slot 13) to stand out at
// 5.5:1 or more, and the backgrounds (slots 0, 10) at 10:1 or more.
constexpr unsigned char DARK_PALETTE_RGB[PALETTE_SIZE][3] = {
    // red  green blue       slot: light colour, what it paints
    {0x1c, 0x1c, 0x1c},  //  0: white, the strip, edges and the register window
    {0x9c, 0x22, 0x00},  //  1: red
    {0x8a, 0x46, 0x00},  //  2: orange
    {0x5e, 0x5e, 0x00},  //  3: yellow, the base keys
    {0x1f, 0x62, 0x1f},  //  4: green
    {0x1d, 0x4a, 0x96},  //  5: blue
    {0x44, 0x44, 0x99},  //  6: violet
    {0x00, 0x58, 0x58},  //  7: teal
    {0x80, 0x3e, 0x3e},  //  8: pink, the hexadecimal digits
    {0x0c, 0x55, 0x80},  //  9: sky, the decimal digits
    {0x33, 0x33, 0x33},  // 10: grey, the panel and digits the base does not allow
    {0x4a, 0x4a, 0x4a},  // 11: light grey
    {0x3e, 0x3e, 0x60},  // 12: lavender
    {0xe8, 0xe8, 0xe8},  // 13: black, text and frames
    {0x00, 0x00, 0x00},  // 14: unused
    {0x00, 0x00, 0x00},  // 15: unused
};
static_assert(std::size(DARK_PALETTE_RGB) == PALETTE_SIZE, "one colour per slot");

namespace {

// The words a yes-or-no resource takes.
struct Word {
    const char* text;
    bool on;
};
// clang-format off
constexpr Word SWITCH_WORDS[] = {
    /* text     on     */
    { "true",   true  },
    { "on",     true  },
    { "yes",    true  },
    { "1",      true  },
    { "false",  false },
    { "off",    false },
    { "no",     false },
    { "0",      false },
};
// clang-format on
static_assert(std::size(SWITCH_WORDS) == 8);

// Words in any case: the program sets no locale, so the comparison is ASCII's.
bool same_word(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void complain(const char* resource, const char* value) {
    // A value is another client's text: at most a line of it is quoted.
    char quoted[64];
    copy_text(quoted, value);
    std::fprintf(stderr, "%s: %s \"%s\" is not understood; it is left off\n", window_options.program_name, resource,
                 quoted);
}

// A resource that is one of two words: `on_word` sets it, `off_word` clears it, anything else is named.
bool read_choice(Display* dpy, const char* resource, const char* on_word, const char* off_word) {
    const char* value = XGetDefault(dpy, window_options.program_name, resource);
    if (value == nullptr) return false;
    if (same_word(value, on_word)) return true;
    if (!same_word(value, off_word)) complain(resource, value);
    return false;
}


int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void read_separator(Display* dpy) {
    const char* value = XGetDefault(dpy, window_options.program_name, "decimalSeparator");
    if (value != nullptr) {
        if (std::strcmp(value, ",") == 0) preferences.separator = ',';
        else if (std::strcmp(value, ".") != 0) complain("decimalSeparator", value);
        return;
    }
    if (read_switch(dpy, "locale")) preferences.separator = locale_separator("");
}

void read_palette(Display* dpy) {
    preferences.palette = read_choice(dpy, "palette", "dark", "light") ? PALETTE_DARK : PALETTE_LIGHT;
    const unsigned char(*chosen)[3] = preferences.palette == PALETTE_DARK ? DARK_PALETTE_RGB : PALETTE_RGB;
    std::memcpy(preferences.colours, chosen, sizeof preferences.colours);
    for (int slot = 0; slot < PALETTE_SIZE; slot++) {
        char resource[16];
        std::snprintf(resource, sizeof resource, "color%d", slot);
        const char* value = XGetDefault(dpy, window_options.program_name, resource);
        if (value != nullptr && !read_colour(value, preferences.colours[slot])) complain(resource, value);
    }
    preferences.colours_changed = std::memcmp(preferences.colours, PALETTE_RGB, sizeof preferences.colours) != 0;
}

}  // namespace

bool read_colour(const char* text, unsigned char (&rgb)[3]) {
    if (text[0] != '#' || strnlen(text, 8) != 7) return false;
    int values[6];
    for (int i = 0; i < 6; i++)
        if ((values[i] = hex_value(text[i + 1])) < 0) return false;
    for (int c = 0; c < 3; c++) rgb[c] = static_cast<unsigned char>(values[2 * c] * 16 + values[2 * c + 1]);
    return true;
}

char locale_separator(const char* name) {
    // A locale of its own, asked and let go: setlocale would change how the program reads and writes numbers.
    locale_t numeric = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
    char separator = radix != nullptr && radix[0] == ',' ? ',' : '.';
    freelocale(numeric);
    return separator;
}

void with_separator(char* text) {
    if (preferences.separator == '.') return;
    for (char* p = text; *p != '\0'; p++)
        if (*p == '.') *p = preferences.separator;
}

void read_preferences(Display* dpy) {
    read_separator(dpy);
    read_palette(dpy);
    preferences.wm_places = read_choice(dpy, "placement", "wm", "program");
    preferences.keep_above = read_switch(dpy, "above");
    preferences.ctrl_c_copies = read_choice(dpy, "ctrlC", "copy", "cos");
    preferences.caps_lock_ignored = read_choice(dpy, "capsLock", "ignore", "letters");
    preferences.group_digits = read_switch(dpy, "groupDigits");
}

int switch_word(const char* word) {
    for (const Word& known : SWITCH_WORDS)
        if (same_word(word, known.text)) return known.on ? 1 : 0;
    return -1;
}

bool read_switch(Display* dpy, const char* resource) {
    const char* value = XGetDefault(dpy, window_options.program_name, resource);
    if (value == nullptr) return false;
    const int on = switch_word(value);
    if (on < 0) complain(resource, value);
    return on == 1;
}
