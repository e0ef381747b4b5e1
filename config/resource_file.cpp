// The resource files: constants, user functions and registers from the three places they may lie.
#include "config/resource_file.h"

#include "config/options.h"
#include "config/text_file.h"
#include "engine/calc_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// label = head, then "[", the description, "]". A description too long for the field is cut so that
// the closing bracket still fits; when the head alone fills the field, the label is the head, cut.
void form_label(char (&label)[TEXT_SIZE], const char* head, const char* description) {
    char formed[TEXT_SIZE];
    int head_length = std::snprintf(formed, sizeof formed, "%s[", head);
    int room = TEXT_SIZE - 1 - head_length - 1;  // characters left for the description
    if (room >= 0) std::snprintf(formed, sizeof formed, "%s[%.*s]", head, room, description);
    copy_text(label, formed);
}

void form_constant_label(int n, const char* description) {
    char head[TEXT_SIZE];
    std::snprintf(head, sizeof head, "%1d: %g ", n, calc.constants[n]);
    form_label(calc.constant_descriptions[n], head, description);
}

void form_function_label(int n, const char* description) {
    char head[TEXT_SIZE];
    std::snprintf(head, sizeof head, "%1d: %s ", n, calc.function_keys[n]);
    form_label(calc.function_descriptions[n], head, description);
}

// A number as the formatted input "%lf" reads it: leading white space, sign, digits, point,
// exponent. Where that reads no number ("0x", "infin") the value stays, though strtod would give one.
bool read_number(const char* text, double* number) { return std::sscanf(text, "%lf", number) == 1; }

// A word as formatted input reads it: leading white space skipped, up to the next white space.
bool read_word(const char* text, char (&word)[TEXT_SIZE]) {
    while (*text != '\0' && is_space(*text)) text++;
    std::size_t length = 0;
    while (text[length] != '\0' && !is_space(text[length])) length++;
    if (length == 0) return false;
    copy_text(word, length + 1 < sizeof word ? length + 1 : sizeof word, text);
    return true;
}

// Reads "%s/%s" of directory and the resource file name; a name that does not fit is passed over.
void read_resource_file_in(const char* directory) {
    char name[TEXT_SIZE];
    int length = std::snprintf(name, sizeof name, "%s/%s", directory, RESOURCE_FILE_NAME);
    if (length < 0 || length >= TEXT_SIZE) return;
    read_resource_file(name);
}

// Reads the file in the program's directory of the desktop's configuration,
// "$XDG_CONFIG_HOME/ciphrona", or "<home>/.config/ciphrona" when the variable is unset, empty or
// not an absolute name; a name that does not fit is passed over.
void read_config_resource_file(const char* home) {
    char directory[TEXT_SIZE];
    const char* base = std::getenv("XDG_CONFIG_HOME");
    int length = base != nullptr && base[0] == '/'
                     ? std::snprintf(directory, sizeof directory, "%s/ciphrona", base)
                     : std::snprintf(directory, sizeof directory, "%s/.config/ciphrona", home);
    if (length < 0 || length >= TEXT_SIZE) return;
    read_resource_file_in(directory);
}

}  // namespace

void load_resources() {
    for (int n = 0; n < REGISTER_COUNT; n++) {
        char description[TEXT_SIZE];
        copy_text(description, calc.constant_descriptions[n]);
        form_constant_label(n, description);
        calc.function_keys[n][0] = '\0';
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        const passwd* record = getpwuid(getuid());
        if (record == nullptr) return;
        home = record->pw_dir != nullptr ? record->pw_dir : "";
    }
    read_resource_file_in(home);
    read_config_resource_file(home);
    char current[TEXT_SIZE];
    if (getcwd(current, sizeof current) != nullptr) read_resource_file_in(current);
}

void read_resource_file(const char* name) {
    std::FILE* file = open_regular_file(name);
    if (file == nullptr) return;
    TextFileReading reading = TEXT_FILE_READING;
    char line[TEXT_SIZE];
    while (read_text_line(file, line, sizeof line, &reading)) {
        std::size_t length = std::strlen(line);  // a NUL byte ends the line's text early
        // A line ending in carriage return and newline reads as one ending in the newline alone.
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
            line[length - 2] = '\n';
            line[length - 1] = '\0';
            length--;
        }
        if (length < 3 || line[1] < '0' || line[1] > '9' || line[2] != ' ') continue;
        char kind = line[0];
        if (kind >= 'A' && kind <= 'Z') kind = static_cast<char>(kind - 'A' + 'a');
        if (kind != 'c' && kind != 'f' && kind != 'r') continue;
        int n = digit_value(line[1]);
        const char* rest = line + 3;
        double number = 0;
        char word[TEXT_SIZE];
        switch (kind) {
            case 'c':
                if (read_number(rest, &number)) calc.constants[n] = number;
                break;
            case 'f':
                if (read_word(rest, word)) copy_text(calc.function_keys[n], expand_control_escapes(word));
                break;
            default:  // 'r'
                if (read_number(rest, &number)) calc.registers[n] = number;
                continue;
        }
        // The description: after the first run of blanks at or after the fourth character.
        std::size_t start = 3;
        while (start < length && line[start] != ' ' && line[start] != '\n') start++;
        if (start == length) continue;  // neither blank nor newline: the label stays as it was
        if (line[start] == ' ')
            while (start < length && line[start] == ' ') start++;
        if (line[length - 1] == '\n') line[length - 1] = '\0';
        const char* description = start < length ? line + start : "";
        if (kind == 'c')
            form_constant_label(n, description);
        else
            form_function_label(n, description);
    }
    if (reading.cut)
        std::fprintf(stderr, "%s: Resource file: %s is longer than %s, the rest is ignored\n", options.program_name,
                     name, TEXT_FILE_READ_LIMIT_TEXT);
    std::fclose(file);
}

const char* expand_control_escapes(const char* word) {
    static char sequence[TEXT_SIZE];
    std::size_t out = 0;
    bool marked = false;
    for (const char* c = word; *c != '\0' && out < TEXT_SIZE - 1; c++) {
        if (*c == '\\') {
            marked = true;
            continue;
        }
        char made = marked ? static_cast<char>((static_cast<unsigned char>(*c) - 96) & 0xff) : *c;
        marked = false;
        if (made == '\0') break;  // backslash and grave accent end the sequence
        sequence[out++] = made;
    }
    sequence[out] = '\0';
    return sequence;
}
