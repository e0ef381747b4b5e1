#!/bin/sh
# Installs the Debian packages that ciphrona needs: with --run only those for building and running
# it, otherwise also everything the tests use; further arguments name more packages. The outline
# text of the scaled panel needs libXft and fontconfig (their headers for building, the libraries
# are loaded at run time) and the DejaVu fonts. The tests build a German locale of their own with
# localedef, from the locale sources of the locales package.
set -e
run_packages="build-essential cmake libx11-dev xfonts-base xfonts-75dpi xfonts-100dpi
  libxft-dev libfontconfig-dev fonts-dejavu-core"
test_packages="libxtst-dev libxfixes-dev libgtest-dev libbenchmark-dev xvfb xauth x11-utils openbox imagemagick
  xkb-data x11-xkb-utils libpng-dev
  clang-14 libclang-rt-14-dev valgrind zlib1g-dev dpkg-dev desktop-file-utils man-db xdotool
  lintian appstream locales"
if [ "$1" = "--run" ]; then
  shift
  packages="$run_packages $*"
else
  packages="$run_packages $test_packages $*"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q -o DPkg::Lock::Timeout=600 || true
$SUDO apt-get install -y -q -o DPkg::Lock::Timeout=600 $missing
