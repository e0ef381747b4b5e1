// Engine micro-benchmarks: press_button, format_value, parse_display and a user function's replay,
// timed in-process while the real front end draws on a private Xvfb started here.
#include <benchmark/benchmark.h>

#include "config/startup.h"
#include "engine/calc_state.h"
#include "engine/key_processing.h"
#include "engine/number_entry.h"
#include "engine/number_format.h"
#include "frontend/display_setup.h"
#include "frontend/event_loop.h"
#include "frontend/event_queue.h"
#include "frontend/tape_window.h"
#include "xserver.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

XServer server;
std::string work_dir;

void stop_server_on_signal(int) {
    if (server.pid > 0) kill(server.pid, SIGTERM);
    _exit(2);
}

void stop_server_at_exit() {
    stop_xserver(server);
    if (!work_dir.empty()) rmdir(work_dir.c_str());
}

int row_of(int key) {
    int row = find_button(key);
    if (row < 0) {
        std::fprintf(stderr, "engine_bench: no button row for key %d\n", key);
        std::exit(1);
    }
    return row;
}

// Hand the program every event the server has for it (exposures and the like).
void pump_events() {
    Display* dpy = frontend.connection;
    if (!dpy) return;
    XSync(dpy, False);
    // What the program's own queue has taken in counts as well as what Xlib still holds.
    while (events_queued()) dispatch_event(next_event());
}

// Every 64 presses, outside the timed part, let the server catch up with the drawing requests.
void keep_server_in_step(long n) {
    if (n % 64 == 0) pump_events();
}

double timed_press(int row) {
    auto start = std::chrono::steady_clock::now();
    press_button(row);
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void clear_calculator() {
    calc.error = 0;
    calc.pending_key = 0;
    press_button(row_of(KEY_DEL));
    pump_events();
}

// A digit typed into an entry of 0 to 7 digits (the entry is cleared every 8 digits).
void BM_press_button_digit(benchmark::State& state) {
    clear_calculator();
    const int clr = row_of(KEY_DEL), digit = row_of('5');
    long n = 0;
    for (auto _ : state) {
        if (n % 8 == 0) press_button(clr);
        state.SetIterationTime(timed_press(digit));
        keep_server_in_step(++n);
    }
    clear_calculator();
}

// The same digit, with the drawing requests written to the server (XFlush), as the event loop
// does before it waits for the next event.
void BM_press_button_digit_flushed(benchmark::State& state) {
    clear_calculator();
    const int clr = row_of(KEY_DEL), digit = row_of('5');
    Display* dpy = frontend.connection;
    long n = 0;
    for (auto _ : state) {
        if (n % 8 == 0) press_button(clr);
        if (dpy) XFlush(dpy);
        auto start = std::chrono::steady_clock::now();
        press_button(digit);
        if (dpy) XFlush(dpy);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        keep_server_in_step(++n);
    }
    clear_calculator();
}

// "+" after a freshly typed number, with "+" pending: one addition and the result shown.
void BM_press_button_operator(benchmark::State& state) {
    clear_calculator();
    const int clr = row_of(KEY_DEL), digit = row_of('3'), plus = row_of('+');
    long n = 0;
    for (auto _ : state) {
        if (n % 1000 == 0) press_button(clr);
        press_button(digit);
        state.SetIterationTime(timed_press(plus));
        keep_server_in_step(++n);
    }
    clear_calculator();
}

// "=" completing 2 + 3.
void BM_press_button_equals(benchmark::State& state) {
    clear_calculator();
    const int two = row_of('2'), plus = row_of('+'), three = row_of('3'), equals = row_of('=');
    long n = 0;
    for (auto _ : state) {
        press_button(two);
        press_button(plus);
        press_button(three);
        state.SetIterationTime(timed_press(equals));
        keep_server_in_step(++n);
    }
    clear_calculator();
}

void BM_format_value(benchmark::State& state, int base, int notation, double x) {
    const int saved_base = calc.base, saved_notation = calc.notation;
    calc.base = base;
    calc.notation = notation;
    for (auto _ : state) {
        double v = x;
        benchmark::DoNotOptimize(v);
        const char* text = format_value(v);
        benchmark::DoNotOptimize(text);
    }
    calc.base = saved_base;
    calc.notation = saved_notation;
    calc.error = 0;
}

// A 12-digit decimal entry read back from the display text.
void BM_parse_display(benchmark::State& state) {
    clear_calculator();
    calc.base = BASE_DEC;
    copy_text(calc.display, "123456789012");
    calc.new_entry = 0;
    calc.point_typed = 0;
    calc.exponent_entry = 0;
    for (auto _ : state) {
        double v = parse_display();
        benchmark::DoNotOptimize(v);
    }
    clear_calculator();
}

// FUN 0 replaying a user function of 255 key characters (36 times "12+3-4=", then "12=").
void BM_run_function_255_keys(benchmark::State& state) {
    std::string keys;
    while (keys.size() < 252) keys += "12+3-4=";
    keys += "12=";
    copy_text(calc.function_keys[0], keys.c_str());
    state.counters["keys"] = static_cast<double>(std::strlen(calc.function_keys[0]));
    clear_calculator();
    const int fun = row_of(CTRL_F), zero = row_of('0');
    for (auto _ : state) {
        if (calc.error != 0) clear_calculator();
        press_button(fun);
        state.SetIterationTime(timed_press(zero));
        pump_events();
    }
    calc.function_keys[0][0] = '\0';
    clear_calculator();
}

// "+" after a typed digit, until the server has drawn what it asked for (XSync): key to pixels, with
// the paper tape hidden (as the program starts) or shown, where "+" also makes a line and the tape
// window is drawn again. The figure with the tape is to stay within 1.1x of the one without.
void BM_key_to_pixels(benchmark::State& state, bool with_tape) {
    Display* dpy = frontend.connection;
    if (with_tape && !tape.shown) toggle_tape_window();
    clear_calculator();
    const int clr = row_of(KEY_DEL), digit = row_of('3'), plus = row_of('+');
    long n = 0;
    for (auto _ : state) {
        if (n % 1000 == 0) press_button(clr);
        press_button(digit);
        XSync(dpy, False);
        auto start = std::chrono::steady_clock::now();
        press_button(plus);
        XSync(dpy, False);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        keep_server_in_step(++n);
    }
    if (with_tape) toggle_tape_window();
    clear_calculator();
}

void register_benchmarks() {
    benchmark::RegisterBenchmark("press_button/digit", BM_press_button_digit)->UseManualTime();
    benchmark::RegisterBenchmark("press_button/digit_and_XFlush", BM_press_button_digit_flushed)->UseManualTime();
    benchmark::RegisterBenchmark("press_button/operator_plus", BM_press_button_operator)->UseManualTime();
    benchmark::RegisterBenchmark("press_button/equals", BM_press_button_equals)->UseManualTime();
    const char* const bases[4] = {"BIN", "OCT", "DEC", "HEX"};
    const char* const notations[2] = {"FIX", "SCI"};
    for (int notation = NOTATION_FIX; notation <= NOTATION_SCI; notation++) {
        for (int base = BASE_BIN; base <= BASE_HEX; base++) {
            std::string name = std::string("format_value/") + bases[base] + "/" + notations[notation];
            benchmark::RegisterBenchmark(name.c_str(), BM_format_value, base, notation, 12345.678);
        }
    }
    // The far ends of the double range in decimal, where the exact digits take the most words.
    benchmark::RegisterBenchmark("format_value/DEC/FIX/1e35", BM_format_value, BASE_DEC, NOTATION_FIX, 1e35 / 3);
    benchmark::RegisterBenchmark("format_value/DEC/SCI/1e308", BM_format_value, BASE_DEC, NOTATION_SCI,
                                 1.7976931348623157e308);
    benchmark::RegisterBenchmark("format_value/DEC/SCI/1e-308", BM_format_value, BASE_DEC, NOTATION_SCI,
                                 2.2250738585072014e-308 / 3);
    benchmark::RegisterBenchmark("parse_display/12_digits", BM_parse_display);
    benchmark::RegisterBenchmark("run_function/FUN_0_255_keys", BM_run_function_255_keys)->UseManualTime();
    // Last: once shown, the tape goes on recording lines.
    benchmark::RegisterBenchmark("key_to_pixels/plus", BM_key_to_pixels, false)->UseManualTime();
    benchmark::RegisterBenchmark("key_to_pixels/plus_with_tape_shown", BM_key_to_pixels, true)->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // No resource file of the user's: an empty home and working directory.
    char dir_template[] = "/tmp/ciphrona-bench-XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::perror("engine_bench: mkdtemp");
        return 1;
    }
    work_dir = dir_template;
    setenv("HOME", work_dir.c_str(), 1);
    if (chdir(work_dir.c_str()) != 0) {
        std::perror("engine_bench: chdir");
        return 1;
    }

    // Room for the panel and the paper tape below it: a tape cut off by the screen's edge is
    // partly obscured, and is then drawn anew for each line instead of moved up.
    server = start_xserver("1024x1024x24");
    std::atexit(stop_server_at_exit);
    std::signal(SIGINT, stop_server_on_signal);
    std::signal(SIGTERM, stop_server_on_signal);
    setenv("DISPLAY", server.display.c_str(), 1);

    std::string help_file = std::string(CIPHRONA_SOURCE_DIR) + "/data/ciphrona.hel";
    std::string program = "ciphrona", help_flag = "-h";
    char* args[4] = {program.data(), nullptr, nullptr, nullptr};
    int count = 1;
    if (access(help_file.c_str(), R_OK) == 0) {
        args[count++] = help_flag.data();
        args[count++] = help_file.data();
    }
    start_program(count, args);
    pump_events();

    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
