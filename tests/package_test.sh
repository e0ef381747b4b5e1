#!/bin/sh
# Builds the Debian package the way scripts/package.sh does (prefix /usr, cpack -G DEB) and checks it:
# its dependencies, every file it installs, and that the packaged program runs and names the help
# file the package installs.
#
#   package_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2

fail() {
  echo "package_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
"$source_dir/scripts/package.sh" "$work/build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "packaging failed"; }
deb=$(ls "$work"/build/ciphrona_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/package.log"; fail "no .deb was made"; }

[ "$(dpkg-deb -f "$deb" Package)" = ciphrona ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 2.4.12 ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libx11-6' || fail "Depends lacks libx11-6: $depends"
echo "$depends" | grep -q 'libc6' || fail "Depends lacks libc6: $depends"
# The program uses no C++ runtime, so the package needs none.
if echo "$depends" | grep -qE 'libstdc\+\+|libgcc'; then fail "Depends names a C++ runtime: $depends"; fi
dpkg-deb -f "$deb" Description | grep -q 'desk calculator' || fail "description"

contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
for f in ./usr/bin/ciphrona ./usr/share/ciphrona/ciphrona.hel ./usr/share/man/man1/ciphrona.1.gz \
         ./usr/share/applications/ciphrona.desktop ./usr/share/pixmaps/ciphrona.xpm \
         ./usr/share/icons/hicolor/48x48/apps/ciphrona.png ./usr/share/doc/ciphrona/xciphron.res; do
  echo "$contents" | grep -qx "$f" || { echo "$contents" >&2; fail "the package lacks $f"; }
done

# The packaged program starts (its libraries resolve), and opens the help file where the package
# puts it.
dpkg-deb -x "$deb" "$work/root"
status=0
"$work/root/usr/bin/ciphrona" -q 2>"$work/usage.txt" || status=$?
[ "$status" -eq 0 ] || fail "the packaged program exits with $status on -q"
grep -q '^Usage: ' "$work/usage.txt" || fail "the packaged program prints no usage text"
grep -q '/usr/share/ciphrona/ciphrona.hel' "$work/root/usr/bin/ciphrona" || fail "the packaged program does not name /usr/share/ciphrona/ciphrona.hel"
# The compressed manual page formats without warnings.
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/ciphrona.1.gz" 2>&1 >/dev/null) || fail "man cannot format the packaged page"
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "man --warnings reports problems in the packaged page"; }
echo "package_test: $(basename "$deb") checks out"
