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
tmp=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

cpu() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
# Painted and idle: the window is viewable and the process has used no processor time for 0.5 s.
settle() {
  last=-1
  quiet=0
  tries=0
  while [ "$quiet" -lt 5 ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "private_memory: the program did not settle" >&2; exit 1; }
    sleep 0.1
    now=$(cpu)
    if [ "$now" = "$last" ] && xwininfo -name "$name" 2>/dev/null | grep -q IsViewable; then
      quiet=$((quiet + 1))
    else
      quiet=0
    fi
    last=$now
  done
}

: >"$tmp/figures"
run=1
while [ "$run" -le "$runs" ]; do
  rm -f "$tmp/displayfd"
  mkfifo "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/displayfd" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$tmp/displayfd"
  rm -rf "$tmp/home"
  mkdir "$tmp/home"
  (cd "$tmp/home" && DISPLAY=":$number" HOME="$tmp/home" exec "$binary" "$@") >/dev/null 2>&1 &
  program=$!
  DISPLAY=":$number"
  export DISPLAY
  settle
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
