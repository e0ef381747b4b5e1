// Circular, hyperbolic and inverse functions in three angle units, and the angle-unit keys.
#pragma once

void apply_trig();
void set_angle_mode();
