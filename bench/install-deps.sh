#!/bin/sh
# Installs what the benchmarks need beyond the build and the tests: the peer calculator (x11-apps)
# and the xtrace proxy (X traffic of both, and the replies by request at start-up).
set -e
cd "$(dirname "$0")/.."
exec scripts/install-deps.sh x11-apps xtrace
