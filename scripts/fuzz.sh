#!/bin/sh
# Long fuzz runs: scripts/fuzz.sh [SECONDS [TARGET...]] runs each target (default: all of them,
# side by side) for SECONDS (default 3600) in the sanitizer build. Each target keeps its growing
# corpus in build-asan/fuzz-long/TARGET/corpus across runs, starting from the seeds in
# tests/fuzz/corpus/TARGET; inputs that fail are written beside it as crash-*, leak-*, timeout-*.
# Replay one with: build-asan/tests/fuzz/TARGET_fuzz FILE
set -e
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
[ $# -gt 0 ] && shift
targets="$*"
[ -z "$targets" ] && targets="$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/_fuzz.cpp$//')"
scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++-14 -DCIPHRONA_FUZZ=ON >/dev/null
cmake --build build-asan -j "$(nproc)" >/dev/null
pids=""
for t in $targets; do
  work="$PWD/build-asan/fuzz-long/$t"
  mkdir -p "$work/corpus"
  build-asan/tests/fuzz/${t}_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3000 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$PWD/tests/fuzz/corpus/${t}_fuzz" >"$work/log" 2>&1 &
  pids="$pids $!"
  echo "$t: running for $seconds s, log in $work/log"
done
status=0
for p in $pids; do wait "$p" || status=1; done
for t in $targets; do
  work="build-asan/fuzz-long/$t"
  echo "$t: $(grep -E '^stat::number_of_executed_units' "$work/log" | awk '{print $2}') inputs," \
       "$(ls "$work/corpus" | wc -l) in the corpus, failures: $(ls "$work" | grep -cE '^(crash|leak|timeout|oom)-' || true)"
done
exit $status
