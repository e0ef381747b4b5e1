// Circular, hyperbolic and inverse functions, and the angle-unit keys that show the last
// trigonometric result again in another unit.
#include "trigonometry.h"

#include "calc_state.h"
#include "frontend_api.h"
#include "number_format.h"
#include "tape.h"

#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;

bool is_trig_key(char key) { return key == CTRL_S || key == CTRL_C || key == CTRL_T; }

// The argument in radians, read in the current angle unit.
double to_radians(double x) {
    switch (calc.angle) {
        case ANGLE_DEG: return PI * x / 180;
        case ANGLE_GRAD: return PI * x / 200;
        case ANGLE_RAD: return x;
    }
    return x;
}

double forward(char key, bool hyperbolic, double theta) {
    switch (key) {
        case CTRL_S: return hyperbolic ? std::sinh(theta) : std::sin(theta);
        case CTRL_C: return hyperbolic ? std::cosh(theta) : std::cos(theta);
        default: return hyperbolic ? std::tanh(theta) : std::tan(theta);  // CTRL_T
    }
}

// The inverse functions answer in radians, the inverse hyperbolic ones too.
double inverse(char key, bool hyperbolic, double x) {
    switch (key) {
        case CTRL_S: return hyperbolic ? std::asinh(x) : std::asin(x);
        case CTRL_C: return hyperbolic ? std::acosh(x) : std::acos(x);
        default: return hyperbolic ? std::atanh(x) : std::atan(x);  // CTRL_T
    }
}

int angle_of_key(char key) {
    switch (key) {
        case CTRL_G: return ANGLE_GRAD;
        case CTRL_R: return ANGLE_RAD;
        default: return ANGLE_DEG;  // CTRL_D
    }
}

}  // namespace

void apply_trig() {
    const char key = calc.current_key;
    const double argument = calc.value;
    if (!calc.inv) {
        const double r = forward(key, calc.hyp != 0, to_radians(calc.value));
        calc.trig_results[ANGLE_DEG] = r;
        calc.trig_results[ANGLE_GRAD] = r;
        calc.trig_results[ANGLE_RAD] = r;
    } else {
        const double r = inverse(key, calc.hyp != 0, calc.value);
        calc.trig_results[ANGLE_DEG] = 180 * r / PI;
        calc.trig_results[ANGLE_GRAD] = 200 * r / PI;
        calc.trig_results[ANGLE_RAD] = r;
    }
    // The trigonometric key takes the place of a pending binary operator.
    calc.pending_operator = key;
    show_value(calc.trig_results[calc.angle]);
    calc.value = calc.trig_results[calc.angle];
    tape_function(argument);
}

void set_angle_mode() {
    calc.angle = angle_of_key(calc.current_key);
    if (is_trig_key(calc.pending_operator)) {
        calc.value = calc.trig_results[calc.angle];
        show_value(calc.value);
    }
    show_item(ITEM_ANGLE, ANGLE_NAMES[calc.angle]);
}
