#!/bin/sh
# Builds the Debian package with scripts/package.sh and checks it: lintian finds no error and no
# warning, its dependencies, every file it installs, the hardening of the program, and that the
# packaged program runs and names the help file the package installs.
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

# What scripts/package.sh has installed, seen on a machine that has nothing: a copy of the scripts
# whose install-deps.sh runs the real one with dpkg-query, apt-get and sudo stubbed out, then stops
# the packaging. Only the build and run packages and dpkg-dev, none of the test toolchain.
mkdir -p "$work/bare/scripts" "$work/bare/stubs"
cp "$source_dir/scripts/package.sh" "$source_dir/scripts/install-deps.sh" "$work/bare/scripts/"
mv "$work/bare/scripts/install-deps.sh" "$work/bare/scripts/real-install-deps.sh"
printf '#!/bin/sh\nexit 1\n' >"$work/bare/stubs/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/bare/apt-get.log" >"$work/bare/stubs/apt-get"
printf '#!/bin/sh\n"$@"\n' >"$work/bare/stubs/sudo"
printf '#!/bin/sh\nPATH="%s:$PATH" sh "$(dirname "$0")/real-install-deps.sh" "$@"\nexit 1\n' "$work/bare/stubs" \
  >"$work/bare/scripts/install-deps.sh"
chmod +x "$work/bare/stubs/"* "$work/bare/scripts/"*
sh "$work/bare/scripts/package.sh" "$work/bare/build" >"$work/bare/package.log" 2>&1 || true
installed=" $(grep '^install ' "$work/bare/apt-get.log" 2>/dev/null | sed 's/.* -q //') "
for p in build-essential cmake libx11-dev libxft-dev libfontconfig-dev zlib1g-dev dpkg-dev; do
  case "$installed" in *" $p "*) ;; *) fail "package.sh does not install $p:$installed" ;; esac
done
for p in clang-14 valgrind openbox xvfb libgtest-dev libbenchmark-dev lintian xdotool imagemagick; do
  case "$installed" in *" $p "*) fail "package.sh installs the test package $p:$installed" ;; esac
done
"$source_dir/scripts/package.sh" "$work/build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "packaging failed"; }
deb=$(ls "$work"/build/ciphrona_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/package.log"; fail "no .deb was made"; }
# The README's install line names the package that was made, whatever its version.
readme_deb=$(sed -n 's|^ *sudo apt install \./build-package/\(ciphrona_.*\.deb\)$|\1|p' "$source_dir/README.md")
case "$(basename "$deb")" in $readme_deb) ;; *) fail "the README installs ${readme_deb:-nothing}, not $(basename "$deb")" ;; esac

[ "$(dpkg-deb -f "$deb" Package)" = ciphrona ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 2.4.12-1 ] || fail "package version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "$maintainer" | grep -qE '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' || fail "Maintainer is no name and address: $maintainer"
if echo "$maintainer" | grep -qiE '@(localhost|example\.)'; then fail "Maintainer has a placeholder address: $maintainer"; fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libx11-6' || fail "Depends lacks libx11-6: $depends"
echo "$depends" | grep -q 'libc6' || fail "Depends lacks libc6: $depends"
# The program uses no C++ runtime, so the package needs none.
if echo "$depends" | grep -qE 'libstdc\+\+|libgcc'; then fail "Depends names a C++ runtime: $depends"; fi
dpkg-deb -f "$deb" Description | grep -q 'desk calculator' || fail "description"

contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
for f in ./usr/bin/ciphrona ./usr/share/ciphrona/ciphrona.hel ./usr/share/man/man1/ciphrona.1.gz \
         ./usr/share/applications/org.ciphrona.ciphrona.desktop ./usr/share/pixmaps/ciphrona.xpm \
         ./usr/share/metainfo/org.ciphrona.ciphrona.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/ciphrona.png ./usr/share/doc/ciphrona/xciphron.res \
         ./usr/share/doc/ciphrona/copyright ./usr/share/doc/ciphrona/changelog.Debian.gz \
         ./usr/share/doc/ciphrona/changelog.gz ./usr/share/lintian/overrides/ciphrona; do
  echo "$contents" | grep -qx "$f" || { echo "$contents" >&2; fail "the package lacks $f"; }
done

# lintian, pedantic: no error and no warning. Every override the package carries says why.
lintian --pedantic --display-info "$deb" >"$work/lintian.txt" 2>"$work/lintian-errors.txt" || true
cat "$work/lintian.txt"
if grep -qE '^[EW]:' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi
if grep -vx 'running with root privileges is not recommended!' "$work/lintian-errors.txt" >&2; then
  fail "lintian could not check the package"
fi

dpkg-deb -x "$deb" "$work/root"
overrides="$work/root/usr/share/lintian/overrides/ciphrona"
awk '/^#/ { explained = 1; next } /^[^#]/ { if (!explained) bad = 1; explained = 0 } END { exit bad }' "$overrides" ||
  fail "a lintian override comes without a comment that explains it"

# The copyright file is machine-readable (DEP-5) and carries the licence; the changelog is the Debian one.
copyright="$work/root/usr/share/doc/ciphrona/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright is not DEP-5"
grep -qx 'License: X11' "$copyright" || fail "copyright does not name the X11 licence"
grep -q 'Copyright: 2026 the ciphrona developers' "$copyright" || fail "copyright holder"
gzip -dc "$work/root/usr/share/doc/ciphrona/changelog.Debian.gz" | head -n 1 | grep -qx 'ciphrona (2.4.12-1) unstable; urgency=medium' ||
  fail "changelog.Debian.gz does not open with this version"

# The program is built with the hardening of dpkg-buildflags: PIE, relro and bindnow, the stack
# protector and fortified functions.
program="$work/root/usr/bin/ciphrona"
readelf -h "$program" | grep -q 'Type: *DYN' || fail "the program is not position-independent"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no relro segment"
readelf -dW "$program" | grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' || fail "the program is not linked with bindnow"
symbols=$(readelf --dyn-syms -W "$program")
echo "$symbols" | grep -q '__stack_chk_fail' || fail "the program is built without the stack protector"
echo "$symbols" | grep -qE '__[a-z]+_chk@' || fail "the program is built without fortified functions"
if readelf -SW "$program" | grep -q '\.comment'; then fail "the packaged program keeps its .comment section"; fi

# The packaged program starts (its libraries resolve), and opens the help file where the package
# puts it.
status=0
"$work/root/usr/bin/ciphrona" -q 2>"$work/usage.txt" || status=$?
[ "$status" -eq 0 ] || fail "the packaged program exits with $status on -q"
grep -q '^Usage: ' "$work/usage.txt" || fail "the packaged program prints no usage text"
grep -q '/usr/share/ciphrona/ciphrona.hel' "$work/root/usr/bin/ciphrona" || fail "the packaged program does not name /usr/share/ciphrona/ciphrona.hel"
# The compressed manual page formats without warnings.
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/ciphrona.1.gz" 2>&1 >/dev/null) || fail "man cannot format the packaged page"
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "man --warnings reports problems in the packaged page"; }
echo "package_test: $(basename "$deb") checks out"
