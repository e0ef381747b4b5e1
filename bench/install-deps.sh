#!/bin/sh
# Installs what the benchmarks need beyond the build: the peer calculator (x11-apps), the xtrace
# proxy, Google Benchmark and Xvfb, with the packages that building ciphrona needs.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
packages="libbenchmark-dev libxtst-dev xvfb xauth xfonts-base x11-apps xtrace"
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
