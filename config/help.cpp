// Help file and help display (to be written).
#include "config/help.h"

#include "engine/frontend_api.h"

std::FILE* help_file = nullptr;

void find_help_file(const char*) {}
void show_help() {}
