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

namespace {

// A file's running text with its line breaks as blanks; in the manual page the font macros are
// resolved as troff prints them (the words of .BR and its kin run together, quotes dropped) and the
// escapes turned back into their characters.
std::string running_text(const std::string& path) {
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line)) {
        if (line.size() >= 3 && line[0] == '.' && line[1] != '\\') {
            std::string::size_type space = line.find(' ');
            std::string macro = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
            bool alternating = macro.size() == 3 && std::string("BIR").find(macro[1]) != std::string::npos;
            std::string words;
            bool quoted = false;
            for (char c : rest) {
                if (c == '"') quoted = !quoted;
                else if (c != ' ' || quoted || !alternating) words += c;
            }
            line = words;
        }
        text += unescape(line) + " ";
    }
    return text;
}

}  // namespace

// What a new user meets first is stated where they look: the install line that does not go stale,
// the keys that are not an editor's, the paste rule, the display read back after an error, a
// missing HOME, and the long options.
TEST(ManualPage, GuidesStateWhatANewUserMeets) {
    const std::string readme = running_text(CIPHRONA_SOURCE_DIR "/README.md");
    const std::string page = running_text(CIPHRONA_SOURCE_DIR "/data/ciphrona.1");
    struct Row {
        const std::string& text;
        const char* file;
        const char* phrase;
    };
    const Row rows[] = {
        {readme, "README.md", "sudo apt install ./build-package/ciphrona_*_amd64.deb"},
        {readme, "README.md", "not the test toolchain"},
        {readme, "README.md", "Ctrl+C is COS, not copy"},
        {readme, "README.md", "with Caps Lock on the letter keys type their capitals"},
        {readme, "README.md", "`s` becomes SQRT, `r` becomes 1/x"},
        {readme, "README.md", "paste with a middle click, Shift+Insert or Ctrl+V"},
        {readme, "README.md", "reads it as 0"},
        {readme, "README.md", "When `HOME` is unset"},
        {readme, "README.md", "a run of digits, points and grouping commas in it has a second point"},
        {readme, "README.md", "`192.168.1.1`"},
        {readme, "README.md", "U+2212"},
        {readme, "README.md", "`--version` prints the version line of `-v` and `--help` the usage, both on standard output"},
        {page, "ciphrona.1", "Ctrl+C is COS, not copy"},
        {page, "ciphrona.1", "with Caps Lock on the letter keys type their capitals"},
        {page, "ciphrona.1", "s becomes SQRT, r becomes 1/x"},
        {page, "ciphrona.1", "reads it as 0"},
        {page, "ciphrona.1", "When HOME is not set, the home directory of the user's account is used"},
        {page, "ciphrona.1", "a run of digits, points and grouping commas in it has a second point"},
        {page, "ciphrona.1", "the bell rings"},
        {page, "ciphrona.1", "U+2212"},
        {page, "ciphrona.1", "--version Print the same line on the standard output and exit with status 0."},
        {page, "ciphrona.1", "--help Print the usage text (below) on the standard output and exit with status 0."},
    };
    for (const Row& row : rows) EXPECT_NE(row.text.find(row.phrase), std::string::npos) << row.file << ": " << row.phrase;
}
