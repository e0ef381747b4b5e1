#!/bin/sh
# Builds ciphrona and starts it on your X display, with the help file from this checkout.
set -e
cd "$(dirname "$0")/.."
if [ -z "$DISPLAY" ]; then
  echo "ciphrona needs an X display, and DISPLAY is not set." >&2
  echo "Run it from an X desktop, or start one, for example: Xvfb :1 & DISPLAY=:1 $0" >&2
  exit 1
fi
scripts/install-deps.sh --run
# A build folder of its own, so that the test build keeps its tests.
cmake -S . -B build-run -DCIPHRONA_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" >/dev/null
exec build-run/ciphrona -h "$PWD/data/ciphrona.hel" "$@"
