#!/bin/sh
# The private memory (RssAnon, from /proc/PID/status) of a program once its window is painted and it
# waits for input, on a private Xvfb with an empty home; RUNS runs, each on its own server.
#
#   bench/private_memory.sh NAME BINARY [ARGUMENT...]
#       NAME is the window's name to wait for; prints one line per run, "<run> <kB>", then
#       "median <kB>"
set -e
name=$1
binary=$2
shift 2
runs=${RUNS:-7}
. "$(dirname "$0")/lib.sh"
cleanup() {
  stop_children
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

: >"$tmp/figures"
run=1
while [ "$run" -le "$runs" ]; do
  start_xvfb
  rm -rf "$tmp/home"
  mkdir "$tmp/home"
  (cd "$tmp/home" && HOME="$tmp/home" exec "$binary" "$@") >/dev/null 2>&1 &
  program=$!
  # Painted and idle: no processor time used for 0.5 s.
  settle "$name" 5
  kb=$(awk '/^RssAnon:/ { print $2 }' "/proc/$program/status")
  echo "$run $kb"
  echo "$kb" >>"$tmp/figures"
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=""
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  run=$((run + 1))
done
echo "median $(sort -n "$tmp/figures" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
