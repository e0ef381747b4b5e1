/*
 * Turns a string of key characters into readable text for failure messages: each byte is looked up
 * in a small table, and a byte without an entry falls back to its code or to itself.
 */
#include "key_names.h"

namespace {

struct KeyName {
    int character;
    const char* name;
};

// character   name
const KeyName KEY_NAMES[] = {
    {CTRL_S,     "<sin>"},
    {CTRL_C,     "<cos>"},
    {CTRL_T,     "<tan>"},
    {CTRL_D,     "<deg>"},
    {CTRL_G,     "<grad>"},
    {CTRL_R,     "<rad>"},
    {CTRL_N,     "<sci>"},
    {CTRL_H,     "<bsp>"},
    {CTRL_E,     "<exch>"},
    {CTRL_F,     "<fun>"},
    {CTRL_L,     "<ctrl-l>"},
    {CTRL_M,     "<ret>"},
    {KEY_DEL,    "<clr>"},
};

}  // namespace

std::string spelt(const std::string& keys) {
    std::string out;
    for (unsigned char c : keys) {
        const char* name = nullptr;
        for (const KeyName& k : KEY_NAMES)
            if (k.character == c) name = k.name;
        // A control character without a name appears as its decimal code, so byte 1 becomes "<1>".
        if (name) out += name;
        else if (c < 0x20) out += "<" + std::to_string(c) + ">";
        else out += static_cast<char>(c);
    }
    return out;
}
