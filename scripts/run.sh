#!/bin/sh
# Builds ciphrona and starts it on your X display, with the help file from this checkout.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCIPHRONA_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
if [ -z "$DISPLAY" ]; then
  echo "ciphrona needs an X display, and DISPLAY is not set." >&2
  echo "Run it from an X desktop, or start one, for example: Xvfb :1 & DISPLAY=:1 $0" >&2
  exit 1
fi
exec build/ciphrona -h "$PWD/data/ciphrona.hel" "$@"
