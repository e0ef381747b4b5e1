#!/bin/sh
# Regenerates docs/screenshot.png: the panel as the program draws it on a private X server, after a
# short calculation typed on its keyboard. With SCALE=n (2 to 4) the panel is drawn at that scale on
# a 3840x2160 screen and the picture goes to docs/screenshot-scale<n>.png. With TAPE=1 the paper tape
# is shown (F2) and its window goes to docs/screenshot-tape.png, after 12+3==, SQRT and a store.
# With PALETTE=dark the panel is drawn in the dark palette ("palette: dark" from an XENVIRONMENT
# file) and "-dark" joins the name.
#   scripts/screenshot.sh [KEYS]      (the keys to type first; default 355/113=, shown to six places)
set -e
cd "$(dirname "$0")/.."
tape=${TAPE:-0}
keys=${1:-355/113=}
[ "$tape" = 1 ] && keys=${1:-12+3==2Ss1}
scale=${SCALE:-1}
case "$scale" in
  1) shot=docs/screenshot.png screen=640x480x24 ;;
  2|3|4) shot=docs/screenshot-scale$scale.png screen=3840x2160x24 ;;
  *) echo "SCALE should be 1 to 4" >&2; exit 1 ;;
esac
[ "$tape" = 1 ] && screen=640x720x24 shot=docs/screenshot-tape.png
palette=${PALETTE:-light}
case "$palette" in
  light) ;;
  dark) shot=$(echo "$shot" | sed 's|docs/screenshot|docs/screenshot-dark|; s|-dark\.png|-dark-scale1.png|') ;;
  *) echo "PALETTE should be light or dark" >&2; exit 1 ;;
esac
mkdir -p docs
scripts/install-deps.sh
cmake -S . -B build-screenshot -DCIPHRONA_TESTS=OFF >/dev/null
cmake --build build-screenshot -j "$(nproc)" --target ciphrona >/dev/null

work=$(mktemp -d)
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
calculator=
cleanup() {
  [ -n "$calculator" ] && kill "$calculator" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
for _ in $(seq 100); do
  [ -s "$work/displayfd" ] && break
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/displayfd")
export DISPLAY

echo "ciphrona.palette: $palette" >"$work/resources"
XENVIRONMENT=$work/resources HOME=$work build-screenshot/ciphrona -a 6 -s "$scale" -h "$PWD/data/ciphrona.hel" &
calculator=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^ciphrona$' | head -n 1)
xdotool mousemove --window "$window" $((150 * scale)) $((20 * scale))
if [ "$tape" = 1 ]; then
  xdotool key F2
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^ciphrona tape$' | head -n 1)
fi
xdotool type --delay 20 "$keys"
xdotool sync 2>/dev/null || true
sleep 0.5
import -window "$window" "$shot"
echo "$shot: $(identify -format '%wx%h' "$shot") after typing $keys"
