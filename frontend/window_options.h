// What start-up tells the front end of the command line: program name, display, geometry, icon hints and scale; holds them and reads nothing itself.
#pragma once

#include "engine/calc_state.h"

struct WindowOptions {
    char program_name[TEXT_SIZE];  // the prefix of every message, and the name resources are read under
    char display_name[TEXT_SIZE];  // empty for DISPLAY
    char geometry[TEXT_SIZE];      // the panel's geometry; empty until the "Geometry" default fills it
    bool start_iconic;             // the panel starts as an icon
    int icon_x, icon_y;            // the icon's position, when icon_position_given
    bool icon_position_given;
    int scale;                     // 1 to 4; 0 when not given (the resource or the screen decides)
};

// Filled by start-up before connect_display; the front end writes only geometry (its default).
extern WindowOptions window_options;

// Given by the start-up layer above: a scale word read as the command line reads one, its message
// about a word out of range included.
int read_scale(const char* word);
