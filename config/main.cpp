// The program's entry point.
#include "config/startup.h"
#include "frontend/event_loop.h"

int main(int argc, char** argv) {
    start_program(argc, argv);
    run_event_loop();
}
