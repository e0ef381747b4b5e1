// The resource files "xciphron.res": constants, user functions and registers read once at start-up.
#pragma once

constexpr const char* RESOURCE_FILE_NAME = "xciphron.res";

void load_resources();
void read_resource_file(const char* name);
// The key sequence of a word with backslash escapes, in a buffer the next call reuses.
const char* expand_control_escapes(const char* word);
