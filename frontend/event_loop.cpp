// The event loop (to be written).
#include "frontend/event_loop.h"

#include <cstdlib>

InputState input;

void run_event_loop() {
    for (;;) dispatch_event(next_event());
}
int next_event() { std::exit(0); }
int collapse_exposures(XEvent*) { return EV_NONE; }
void dispatch_event(int) {}
void press_at_pointer(int) {}
void offer_digit_choice() {}
int choose_digit(int) { return 0; }
void apply_digit_choice(int, int) {}
