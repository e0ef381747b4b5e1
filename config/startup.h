// The start-up sequence: command line, help file, resource files, display, windows and initial modes.
#pragma once

// Everything before the event loop; the program then runs run_event_loop().
void start_program(int argc, char** argv);
