// Continuous memory's costs: reading and parsing a kept state at start-up, formatting it, and one
// whole write of the file (temporary file, fsync, rename, fsync of the directory).
#include <benchmark/benchmark.h>

#include "config/kept_state.h"
#include "config/state_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Every register with a value of full length in the file, and every mode away from its default.
KeptState full_state() {
    KeptState state{};
    for (int n = 0; n < REGISTER_COUNT; n++) state.registers[n] = -1.0 / (n + 3) * 1e-200;
    state.base = BASE_HEX;
    state.angle = ANGLE_GRAD;
    state.notation = NOTATION_SCI;
    state.accuracy = 9;
    return state;
}

// A directory for the files: $STATE_BENCH_DIR, else one made in the current directory (a real
// disk rather than a tmpfs /tmp, so that the fsyncs cost what they cost a user).
std::string bench_directory() {
    static std::string made;
    if (!made.empty()) return made;
    const char* given = std::getenv("STATE_BENCH_DIR");
    std::string pattern = std::string(given != nullptr ? given : ".") + "/state-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    made = pattern;
    std::atexit([] {
        unlink((made + "/state").c_str());
        rmdir(made.c_str());
    });
    return made;
}

void BM_FormatKeptState(benchmark::State& bench) {
    KeptState state = full_state();
    char text[STATE_TEXT_SIZE];
    for (auto _ : bench) {
        long length = format_kept_state(state, text, sizeof text);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_FormatKeptState);

// What start-up adds with the resource on: the file opened, checked, read whole and parsed.
void BM_ReadKeptState(benchmark::State& bench) {
    std::string path = bench_directory() + "/state";
    char text[STATE_TEXT_SIZE];
    long length = format_kept_state(full_state(), text, sizeof text);
    if (!replace_state_file(path.c_str(), text, length)) std::abort();
    static char buffer[STATE_FILE_READ_LIMIT + 1];
    for (auto _ : bench) {
        long read = 0;
        StateRead result = read_state_file(path.c_str(), buffer, sizeof buffer, &read);
        KeptState state{};
        unsigned present = 0;
        char problem[TEXT_SIZE];
        bool parsed = result == STATE_READ_OK && parse_kept_state(buffer, read, &state, &present, problem);
        if (!parsed) bench.SkipWithError("the state did not read back");
        benchmark::DoNotOptimize(state);
    }
    bench.SetLabel(std::to_string(length) + " bytes");
}
BENCHMARK(BM_ReadKeptState);

// One write as a change of a register makes it: formatted, written whole, flushed and renamed.
void BM_WriteKeptState(benchmark::State& bench) {
    std::string directory = bench_directory();
    std::string path = directory + "/state";
    KeptState state = full_state();
    char text[STATE_TEXT_SIZE];
    for (auto _ : bench) {
        state.registers[0] += 1;
        long length = format_kept_state(state, text, sizeof text);
        if (!make_state_directory(directory.c_str()) || !replace_state_file(path.c_str(), text, length))
            bench.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WriteKeptState)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
