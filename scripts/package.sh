#!/bin/sh
# Builds the Debian package of ciphrona: a build for the prefix /usr with the compiler and linker
# flags Debian's dpkg-buildflags gives (all of its hardening: fortify, stack protector, relro and
# bindnow, PIE), then cpack -G DEB. It installs the packages the build needs, and none of those the
# tests need.
#   scripts/package.sh [BUILD_DIR [CMAKE_OPTION...]]
# BUILD_DIR defaults to build-package, where the .deb is left; the options go to cmake, for example
# -DCIPHRONA_MAINTAINER="Name <address>" to name the package's maintainer.
set -e
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-package}
[ $# -gt 0 ] && shift
# Only what building the package needs: the build and run packages, zlib for the icon tool and
# dpkg-dev (dpkg-buildflags, dpkg-shlibdeps); not the test toolchain.
"$source_dir/scripts/install-deps.sh" --run zlib1g-dev dpkg-dev
# dpkg-buildflags maps the current folder out of the debugging data: work from the source folder.
cd "$source_dir"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCIPHRONA_TESTS=OFF -DCIPHRONA_DEBIAN_LAYOUT=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "$@"
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/ciphrona_*.deb
