#!/bin/sh
# Builds the Debian package of ciphrona: a build for the prefix /usr, then cpack -G DEB.
#   scripts/package.sh [BUILD_DIR]     (default build-package; the .deb is left there)
set -e
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-package}
"$source_dir/scripts/install-deps.sh"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCIPHRONA_TESTS=OFF -DCIPHRONA_COMPRESS_MAN_PAGE=ON
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/ciphrona_*.deb
