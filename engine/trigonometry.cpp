// Trigonometry (to be written).
#include "trigonometry.h"

void apply_trig() {}
void set_angle_mode() {}
