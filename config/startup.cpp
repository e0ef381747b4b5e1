// The start-up sequence, run once before the event loop.
#include "config/startup.h"

#include "config/help.h"
#include "config/kept_state.h"
#include "config/kept_tape.h"
#include "config/options.h"
#include "config/resource_file.h"
#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/key_processing.h"
#include "engine/number_entry.h"
#include "frontend/display_setup.h"
#include "frontend/drawing.h"
#include "frontend/event_loop.h"
#include "frontend/scale_choice.h"
#include "frontend/tape_window.h"
#include "frontend/window_options.h"

namespace {

// What the front end needs of the command line, handed over before it opens anything.
void give_window_options() {
    copy_text(window_options.program_name, options.program_name);
    copy_text(window_options.display_name, options.display_name);
    copy_text(window_options.geometry, options.geometry);
    window_options.start_iconic = options.start_iconic;
    window_options.icon_x = options.icon_x;
    window_options.icon_y = options.icon_y;
    window_options.icon_position_given = options.icon_position_given;
    window_options.scale = options.scale;
}

}  // namespace

void start_program(int argc, char** argv) {
    copy_text(options.program_name, argc > 0 && argv[0] ? argv[0] : "ciphrona");
    parse_options(argc, argv);
    give_window_options();
    find_help_file(options.help_file_name);
    load_resources();
    connect_display();
    choose_scale(frontend.connection);
    open_fonts();
    // The state is set before the panel exists, so that setting it draws nothing: the panel's first
    // Expose paints all of it.
    drop_pending_key();
    calc.registers_shown = 0;
    calc.key_labels_shown = 0;
    calc.hyp = 0;
    calc.inv = 0;
    calc.base = BASE_DEC;
    shade_keys_for_base(BASE_DEC);
    calc.angle = ANGLE_DEG;
    calc.notation = NOTATION_FIX;
    restore_kept_state();
    input.held_button = 0;
    clear_all();
    restore_kept_tape();
    create_windows(argc, argv);
    start_input();
    start_tape();
}
