// The manual page's keyboard map names every face of the keypad with the key character that presses
// it, as the button table has them, and every keyboard-only key.
#include <gtest/gtest.h>

#include "engine/calc_state.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// The troff escapes the page uses in its tables, turned back into the characters they print.
std::string unescape(std::string text) {
    const std::pair<const char*, const char*> escapes[] = {
        {"\\(ha", "^"}, {"\\(ti", "~"}, {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"}};
    for (const auto& [from, to] : escapes)
        for (std::string::size_type at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, std::string(from).size(), to);
    return text;
}

std::string trim(const std::string& text) {
    std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first two cells ("key;face") of every data row of the page's tables.
std::set<std::pair<std::string, std::string>> table_rows(const std::string& path) {
    std::ifstream in(path);
    std::set<std::pair<std::string, std::string>> rows;
    std::string line;
    bool in_table = false, in_format = false;
    while (std::getline(in, line)) {
        if (line == ".TS") {
            in_table = in_format = true;
            continue;
        }
        if (line == ".TE") in_table = false;
        if (!in_table) continue;
        if (in_format) {  // options and column formats end with the line that ends in '.'
            if (!line.empty() && line.back() == '.') in_format = false;
            continue;
        }
        std::string::size_type first = line.find(';');
        if (first == std::string::npos || line.rfind("T}", 0) == 0) continue;
        std::string::size_type second = line.find(';', first + 1);
        std::string key = unescape(line.substr(0, first));
        std::string face = unescape(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
        rows.insert({key, face});
    }
    return rows;
}

// How the page names the keyboard key of a key character.
std::string key_name(int c) {
    switch (c) {
        case KEY_DEL: return "Delete";
        case CTRL_H: return "Ctrl+H, BackSpace";
        default: break;
    }
    if (c >= 1 && c <= 26) return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
    return std::string(1, static_cast<char>(c));
}

}  // namespace

TEST(ManualPage, KeyboardMapNamesEveryFaceWithItsKey) {
    auto rows = table_rows(CIPHRONA_SOURCE_DIR "/data/ciphrona.1");
    ASSERT_FALSE(rows.empty()) << "no keyboard table in data/ciphrona.1";
    for (int row = 0; row < 72; row++) {
        std::string face = trim(BUTTONS[row].label);
        if (row == 10) face = "SCI / FIX";  // the notation key names the notation it switches to
        std::string key = key_name(BUTTONS[row].key);
        EXPECT_TRUE(rows.count({key, face})) << "row " << row << ": face \"" << face << "\", key \"" << key << "\"";
    }
}

TEST(ManualPage, ListsTheKeysWithoutAFace) {
    std::ifstream in(CIPHRONA_SOURCE_DIR "/data/ciphrona.1");
    std::stringstream page;
    page << in.rdbuf();
    const char* const keys[] = {"X, *;multiply", "Return, Ctrl+M;", "\nQ;", "Ctrl+L;redraw", "Ctrl+Insert;",
                                "Shift+Insert;"};
    for (const char* key : keys) EXPECT_NE(page.str().find(key), std::string::npos) << "key: " << key;
}
