// The engine alone under test, with the recording front end in place of the program's: no X server,
// no window; the display items are what the engine last asked the front end to show.
#pragma once

#include "calculator.h"
#include "recording_frontend.h"

// The calculator as start-up leaves it (a help file found, the modes at their defaults, cleared),
// and the recording as start-up leaves the items.
void engine_start();
