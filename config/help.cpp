// The help file, found at start-up, and the help display of the "?" key on the panel.
#include "config/help.h"

#include "config/options.h"
#include "config/text_file.h"
#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/layout.h"
#include "frontend/panel_drawing.h"

#include <cstdlib>
#include <cstring>

std::FILE* help_file = nullptr;

namespace {

constexpr const char* HELP_PROMPT = "Click LEFT or press any valid key.";

// Tries each PATH entry in front of the name; candidates longer than 255 characters are passed over.
std::FILE* search_path(const char* path, const char* name) {
    std::size_t name_length = std::strlen(name);
    const char* entry = path;
    for (;;) {
        const char* end = std::strchr(entry, ':');
        std::size_t entry_length = end != nullptr ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        if (entry_length + 1 + name_length < TEXT_SIZE) {
            char candidate[TEXT_SIZE];
            std::snprintf(candidate, sizeof candidate, "%.*s/%s", static_cast<int>(entry_length), entry, name);
            std::FILE* file = open_regular_file(candidate);
            if (file != nullptr) return file;
        }
        if (end == nullptr) return nullptr;
        entry = end + 1;
    }
}

void draw_help_line(int y, const char* text) {
    draw_text(frontend.panel_window, help_text_x(), y, FONT_NORMAL, PAL_BLACK, text);
}

bool limit_reported = false;  // the help file's read limit has been named on standard error

// Each lookup reads the help file from its start, within the read limit: past it the rest of the
// file counts as not there, so that "?" answers at once even when the file never ends. The first
// lookup that reaches the limit says so on standard error.
bool read_help_line(char (&line)[HELP_LINE_MAX], TextFileReading* reading) {
    if (read_text_line(help_file, line, HELP_LINE_MAX, reading)) return true;
    if (reading->cut && !limit_reported) {
        std::fprintf(stderr, "%s: Help file: %s is longer than %s, the rest is ignored\n", options.program_name,
                     options.help_file_name, TEXT_FILE_READ_LIMIT_TEXT);
        limit_reported = true;
    }
    return false;
}

// Draws the help section of a key and returns the prompt's baseline.
int draw_section(int row) {
    char section[TEXT_SIZE];
    std::snprintf(section, sizeof section, "_%s_\n", BUTTONS[row].label);
    // Dropping what the stream kept of an earlier reading first makes the rewind go back to the file
    // itself, so that a help file changed while the calculator runs is shown as it is now.
    std::fflush(help_file);
    std::rewind(help_file);
    TextFileReading reading = TEXT_FILE_READING;
    char line[HELP_LINE_MAX];
    if (!read_help_line(line, &reading) || std::strcmp(line, HELP_HEADER) != 0) {
        draw_help_line(help_line_y(0), "Invalid help file given.");
        return help_prompt_y(help_line_y(0));
    }
    for (;;) {
        if (!read_help_line(line, &reading)) {
            draw_help_line(help_line_y(0), "No help for this item.");
            return help_prompt_y(help_line_y(0));
        }
        if (std::strcmp(line, section) == 0) break;
    }
    int shown = 0;
    // Lines whose baseline lies far enough below the panel cannot reach into it with any font: reading
    // stops there, so that no coordinate grows past what the X protocol's 16 bits can carry.
    while (help_line_y(shown) <= help_last_baseline() && read_help_line(line, &reading) && line[0] != '_') {
        // The last line of the file may lack its newline: it is shown whole.
        std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
        draw_help_line(help_line_y(shown), line);
        shown++;
    }
    return help_prompt_y(help_line_y(shown));
}

}  // namespace

void find_help_file(const char* name) {
    calc.help_count = 1;
    help_file = open_regular_file(name);
    if (help_file != nullptr) return;
    const char* path = std::getenv("PATH");
    if (path != nullptr && name[0] != '/') help_file = search_path(path, name);
    if (help_file != nullptr) return;
    std::fprintf(stderr, "%s: Help file: %s not found\r\n", options.program_name, name);
    calc.help_count = 0;
}

namespace {

char help_key = 0;  // the key whose help covers the panel, kept for repainting it

// The whole help screen of help_key: its background, its text or message, and the prompt.
void draw_help_screen() {
    clear_window(frontend.panel_window, PAL_WHITE);
    int prompt_y = 0;
    int row = find_button(help_key);
    if (calc.help_count == 0 || help_file == nullptr) {
        draw_help_line(help_missing_file_y(), "No help file found.");
        prompt_y = help_prompt_y(help_missing_file_y());
    } else if (row < 0) {
        draw_help_line(help_line_y(0), "No help for this item.");
        prompt_y = help_prompt_y(help_line_y(0));
    } else {
        clear_window(frontend.panel_window, frontend.colour_display ? BUTTONS[row].palette : PAL_WHITE);
        prompt_y = draw_section(row);
    }
    draw_help_line(prompt_y, HELP_PROMPT);
}

}  // namespace

void show_help() {
    help_key = calc.current_key;
    draw_help_screen();
}

void dismiss_help() {
    if (calc.help_count != 0) calc.help_count++;
    paint_panel(false);
    select_pointer(POINTER_NORMAL);
}

void repaint_help() {
    if (help_shown()) draw_help_screen();
}
