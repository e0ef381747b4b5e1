#!/bin/sh
# Counts the instructions a ciphrona binary runs from exec until its panel is painted and it waits
# for input, with callgrind on a private Xvfb (no window manager, an empty home), how many of them
# Xlib's locale set-up takes (_XOpenLC, inclusive), and what the first and the second typed digit
# cost after that.
#
#   bench/startup_instructions.sh BINARY [ARGUMENT...]
#                                            prints "total <n>", "locale <n>", "first-key <n>"
#                                            and "second-key <n>"; the arguments go to the program
#                                            (-s 2 for the scaled panel)
set -e
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
tmp=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "$KEEP_DUMPS" ] && cp "$tmp"/cg.out* "$KEEP_DUMPS"/ 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# A free display, announced by the server itself.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$tmp/displayfd"
export DISPLAY=":$number"

mkdir "$tmp/home"
cd "$tmp/home"
HOME="$tmp/home" valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$binary" "$@" 2>"$tmp/valgrind.log" &
program=$!

# Painted and idle: the panel is viewable and the process has used no processor time for a second.
cpu() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
settle() {
  last=-1
  quiet=0
  tries=0
  while [ "$quiet" -lt 10 ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || { echo "startup_instructions: the program did not settle" >&2; exit 1; }
    sleep 0.1
    now=$(cpu)
    if [ "$now" = "$last" ] && xwininfo -name ciphrona 2>/dev/null | grep -q IsViewable; then
      quiet=$((quiet + 1))
    else
      quiet=0
    fi
    last=$now
  done
}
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

settle
total=$(counted 1)
locale=$(callgrind_annotate --inclusive=yes "$tmp/cg.out.1" 2>/dev/null |
  awk '/_XOpenLC/ { gsub(",", "", $1); print $1; exit }')
window=$(xwininfo -name ciphrona | awk '/Window id:/ { print $4 }')
xdotool mousemove --window "$window" 150 200 key 7
settle
first=$(counted 2)
xdotool key 8
settle
second=$(counted 3)
echo "total ${total:-unknown}"
echo "locale ${locale:-0}"
echo "first-key ${first:-unknown}"
echo "second-key ${second:-unknown}"
