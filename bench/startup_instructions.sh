#!/bin/sh
# Counts the instructions a ciphrona binary runs from exec until its panel is painted and it waits
# for input, with callgrind on a private Xvfb (no window manager, an empty home), how many of them
# Xlib's locale set-up takes (_XOpenLC, inclusive), and what the first and the second typed digit
# cost after that.
#
#   bench/startup_instructions.sh BINARY [ARGUMENT...]
#       runs BINARY with the arguments (say -s 2) and prints "total <n>", "locale <n>",
#       "first-key <n>" and "second-key <n>"
set -e
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
. "$(dirname "$0")/lib.sh"
cleanup() {
  stop_children
  [ -n "$KEEP_DUMPS" ] && cp "$tmp"/cg.out* "$KEEP_DUMPS"/ 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

start_xvfb

mkdir "$tmp/home"
cd "$tmp/home"
HOME="$tmp/home" valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$binary" "$@" 2>"$tmp/valgrind.log" &
program=$!

# The instructions counted since the last dump: callgrind writes dump N (from 1) at each request.
counted() {
  callgrind_control -d "$program" >/dev/null 2>&1
  tries=0
  while [ ! -s "$tmp/cg.out.$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "startup_instructions: no callgrind dump" >&2; exit 1; }
    sleep 0.1
  done
  sed -n 's/^summary: *//p; s/^totals: *//p' "$tmp/cg.out.$1" | head -1
}

# Painted and idle: no processor time used for a second.
settle ciphrona 10
total=$(counted 1)
locale=$(callgrind_annotate --inclusive=yes "$tmp/cg.out.1" 2>/dev/null |
  awk '/_XOpenLC/ { gsub(",", "", $1); print $1; exit }')
window=$(xwininfo -name ciphrona | awk '/Window id:/ { print $4 }')
xdotool mousemove --window "$window" 150 200 key 7
settle ciphrona 10
first=$(counted 2)
xdotool key 8
settle ciphrona 10
second=$(counted 3)
echo "total ${total:-unknown}"
echo "locale ${locale:-0}"
echo "first-key ${first:-unknown}"
echo "second-key ${second:-unknown}"
