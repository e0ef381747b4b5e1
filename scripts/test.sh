#!/bin/sh
# Builds ciphrona warning-free and runs every test, each against its own private X server; then
# builds it again with AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer targets
# (clang) and runs every test once more there, the bounded fuzz runs included.
# Arguments go to both ctest runs, e.g. scripts/test.sh -LE fuzz to leave out the fuzz runs.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
cmake -S . -B build -DCIPHRONA_WERROR=ON -DCIPHRONA_TESTS=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" "$@")
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++-14 -DCIPHRONA_FUZZ=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" "$@")
