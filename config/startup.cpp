// The start-up sequence, run once before the event loop.
#include "config/startup.h"

#include "config/help.h"
#include "config/kept_state.h"
#include "config/options.h"
#include "config/resource_file.h"
#include "engine/calc_state.h"
#include "engine/frontend_api.h"
#include "engine/number_entry.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/scale_choice.h"

void start_program(int argc, char** argv) {
    copy_text(options.program_name, argc > 0 && argv[0] ? argv[0] : "ciphrona");
    parse_options(argc, argv);
    find_help_file(options.help_file_name);
    load_resources();
    connect_display();
    choose_scale(frontend.connection);
    open_fonts();
    create_windows(argc, argv);
    calc.pending_key = 0;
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
    start_input();
    clear_all();
    select_pointer(POINTER_NORMAL);
}
