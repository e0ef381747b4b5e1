# shellcheck shell=sh
# Sourced by the benchmark scripts: a scratch directory $tmp, a private Xvfb, the program's processor
# time, and waiting until the program is painted and idle. start_xvfb sets $xvfb and DISPLAY; the
# caller sets $program (the program's pid) that settle watches. It starts no program itself.

tmp=$(mktemp -d)
xvfb=""
program=""

# A private Xvfb on a free display, announced by the server itself; DISPLAY names it.
start_xvfb() {
  rm -f "$tmp/displayfd"
  mkfifo "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/displayfd" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$tmp/displayfd"
  DISPLAY=":$number"
  export DISPLAY
}

# Stops the program and the server, where they run.
stop_children() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}

cpu() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }

# settle NAME CHECKS: painted and idle, that is, the window named NAME is viewable and the process
# has used no processor time on CHECKS checks in a row, 0.1 s apart; gives up after 60 times as many.
settle() {
  last=-1
  quiet=0
  tries=0
  while [ "$quiet" -lt "$2" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt $(($2 * 60)) ] || { echo "$(basename "$0" .sh): the program did not settle" >&2; exit 1; }
    sleep 0.1
    now=$(cpu)
    if [ "$now" = "$last" ] && xwininfo -name "$1" 2>/dev/null | grep -q IsViewable; then
      quiet=$((quiet + 1))
    else
      quiet=0
    fi
    last=$now
  done
}
