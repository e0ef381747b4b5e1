#!/bin/sh
# Runs every benchmark and writes bench/RESULTS.md: the engine micro-benchmarks, then ciphrona
# side by side with xcalc on a private Xvfb (start-up, memory, key latency, X traffic, allocations),
# the dynamically linked build also at scale 2, on a 3840x2160 screen; then start-up of both through a
# relay that delays each direction by 0, 1 and 10 ms.
# RUNS (default 20) timed starts of each program, KEYS (default 40) digits timed per start,
# LATENCY_RUNS (default 15) starts of each at each delay.
set -e
cd "$(dirname "$0")/.."
RUNS=${RUNS:-20}
KEYS=${KEYS:-40}
bench/install-deps.sh
build=build-bench
cmake -S . -B "$build" -DCIPHRONA_BENCH=ON -DCIPHRONA_TESTS=OFF -DCIPHRONA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

echo "bench: engine micro-benchmarks" >&2
"$build/bench/engine_bench" --benchmark_color=false >"$tmp/engine.txt" 2>&1

echo "bench: whole programs, $RUNS runs of each" >&2
extra=""
[ -r data/ciphrona.hel ] && extra="--help-file data/ciphrona.hel"
[ -x "$build/bench/ciphrona_static" ] && extra="$extra --ciphrona-static $build/bench/ciphrona_static"
# shellcheck disable=SC2086
"$build/bench/peer_bench" --ciphrona "$build/ciphrona" --peer "$(command -v xcalc)" $extra \
  --alloc-lib "$build/bench/liballoc_counter.so" --runs "$RUNS" --keys "$KEYS" --screen 3840x2160x24 \
  --out "$tmp/peer.md"

echo "bench: start-up instructions (callgrind)" >&2
bench/startup_instructions.sh "$build/ciphrona" >"$tmp/instructions.txt"
instructions() { sed -n "s/^$1 //p" "$tmp/instructions.txt"; }

echo "bench: a burst of events from another client" >&2
"$build/bench/burst_bench" --ciphrona "$build/ciphrona" --runs "${BURST_RUNS:-3}" --out "$tmp/burst.md"

echo "bench: start-up through a relay that delays each direction" >&2
help=""
[ -r data/ciphrona.hel ] && help="--help-file data/ciphrona.hel"
# shellcheck disable=SC2086
"$build/bench/latency_bench" --ciphrona "$build/ciphrona" --peer "$(command -v xcalc)" \
  --relay "$build/bench/delay_relay" --runs "${LATENCY_RUNS:-15}" $help --out "$tmp/latency.md"

echo "bench: continuous memory's reads and writes" >&2
STATE_BENCH_DIR="$build" "$build/bench/state_bench" --benchmark_color=false >"$tmp/state.txt" 2>&1

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
memory=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
os=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':(exclude)bench/RESULTS.md' 2>/dev/null || commit="$commit (with local changes)"
{
  echo "# Benchmark results"
  echo
  echo "Written by \`bench/run.sh\` (RUNS=$RUNS KEYS=$KEYS) on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit."
  echo
  echo "Machine: $cpu, $(nproc) CPUs, $memory; $os; $(uname -sr); $(c++ --version | head -1);"
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg);"
  echo "build type RelWithDebInfo (-O2), as \`scripts/run.sh\` builds it."
  echo
  echo "Command: \`RUNS=$RUNS KEYS=$KEYS bench/run.sh\`"
  echo
  echo "## Engine micro-benchmarks"
  echo
  echo "Google Benchmark, in one process that runs ciphrona's start-up against a private Xvfb, so the"
  echo "front end draws for real (its requests are buffered by Xlib as in the program; the events are"
  echo "handled every 64 presses, outside the timing). press_button rows time only the press named,"
  echo "after untimed set-up presses: a digit typed into an entry of 0 to 7 digits (also with the"
  echo "XFlush that writes its requests to the server, as the event loop does), \"+\" after a"
  echo "typed number with \"+\" pending, \"=\" completing 2 + 3, and the \"0\" of FUN 0 with"
  echo "function 0 holding 255 key characters (36 times \"12+3-4=\", then \"12=\"). format_value"
  echo "formats 12345.678 at accuracy 2 (rows 1e35, 1e308 and 1e-308: a third of 1e35, the largest"
  echo "double and a third of the smallest normal double); parse_display reads \"123456789012\"."
  echo
  echo '```'
  cat "$tmp/engine.txt"
  echo '```'
  echo
  cat "$tmp/peer.md"
  echo
  echo "## Start-up instructions"
  echo
  echo "Instructions counted by callgrind (\`bench/startup_instructions.sh\`) from exec of \`$build/ciphrona\`"
  echo "until its panel is painted and it waits for input, on a private Xvfb with an empty home; then"
  echo "the first and the second typed digit. Deterministic to a few hundred instructions."
  echo
  echo "| figure | instructions |"
  echo "|---|---:|"
  echo "| exec to painted panel | $(instructions total) |"
  echo "| of which Xlib's locale set-up (\`_XOpenLC\`) | $(instructions locale) |"
  echo "| first typed digit | $(instructions first-key) |"
  echo "| second typed digit | $(instructions second-key) |"
  echo
  cat "$tmp/burst.md"
  echo
  cat "$tmp/latency.md"
  echo
  echo "## Continuous memory"
  echo
  echo "Google Benchmark (\`state_bench\`), no X: the state of ten registers of full length and four"
  echo "modes formatted; read back from its file as start-up reads it (opened, checked, read whole,"
  echo "parsed), which is all that start-up adds with \`keepState\` on; and one write as a change makes"
  echo "it (formatted, written to a temporary file, fsynced, renamed over the file, the directory"
  echo "fsynced) in the build directory, on the disk it lies on. The write's time is wall time."
  echo
  echo '```'
  cat "$tmp/state.txt"
  echo '```'
  if [ -r bench/notes.md ]; then
    echo
    cat bench/notes.md
  fi
} >bench/RESULTS.md
echo "bench: wrote bench/RESULTS.md" >&2
