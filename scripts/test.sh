#!/bin/sh
# Builds ciphrona warning-free and runs every test, each against its own private X server.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCIPHRONA_WERROR=ON
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
