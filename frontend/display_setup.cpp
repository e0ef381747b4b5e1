// X connection and set-up (to be written).
#include "frontend/display_setup.h"

#include <cstdlib>

FrontEndState frontend;

const unsigned char PALETTE_RGB[PALETTE_SIZE][3] = {
    {255, 255, 255}, {255, 50, 0},    {255, 128, 0},   {255, 255, 0},   {128, 255, 128}, {50, 128, 255},
    {128, 128, 255}, {0, 158, 158},   {255, 192, 192}, {50, 178, 255},  {128, 128, 128}, {200, 200, 200},
    {225, 225, 255}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
};

void connect_display() {}
void load_fonts() {}
void create_windows(int, char**) {}
void start_input() {}
void select_pointer(int) {}
void iconify_panel() {}
void quit_program() { std::exit(0); }
