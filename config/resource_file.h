// The resource files "xciphron.res": constants, user functions and registers read once at start-up; never written.
#pragma once

constexpr const char* RESOURCE_FILE_NAME = "xciphron.res";

// Forms the built-in constant labels, empties the user functions, then reads the file of the home
// directory (HOME, else the account record's directory; no file at all without a record), the one
// of the desktop's configuration ($XDG_CONFIG_HOME/ciphrona, else <home>/.config/ciphrona) and the
// one of the current directory, in that order. Composed names longer than 255 characters are
// passed over.
void load_resources();
// Applies the lines of one file; a file that does not open is passed over without a message. Only
// its first TEXT_FILE_READ_LIMIT bytes are read; a longer file is named on standard error.
void read_resource_file(const char* name);
// The key sequence of a word with backslash escapes, in a buffer the next call reuses.
const char* expand_control_escapes(const char* word);
