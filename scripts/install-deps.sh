#!/bin/sh
# Installs the Debian packages that building, running and testing ciphrona need.
set -e
packages="build-essential cmake libx11-dev libxtst-dev libgtest-dev libbenchmark-dev
  xvfb xauth xfonts-base xfonts-75dpi xfonts-100dpi x11-utils openbox imagemagick
  clang-14 libclang-rt-14-dev valgrind zlib1g-dev dpkg-dev desktop-file-utils man-db xdotool"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q || true
$SUDO apt-get install -y -q $missing
