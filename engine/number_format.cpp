// Number formatting (to be written).
#include "number_format.h"

const char* format_value(double) { return ""; }
void show_value(double) {}
