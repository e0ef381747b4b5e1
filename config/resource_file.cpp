// Resource files (to be written).
#include "config/resource_file.h"

void load_resources() {}
void read_resource_file(const char*) {}
const char* expand_control_escapes(const char* word) { return word; }
