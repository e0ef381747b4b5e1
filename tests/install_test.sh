#!/bin/sh
# Builds ciphrona for a private prefix, installs it there and checks every installed file:
# the exact list, the icons' sizes, the desktop entry (desktop-file-validate) and the manual page
# (man --warnings, lexgrog). The installed tree is then used by installed_program_test.
#
#   install_test.sh SOURCE_DIR WORK_DIR [cmake generator]
set -eu
source_dir=$1
work=$2
generator=${3:-}
prefix=$work/prefix
build=$work/build

fail() {
  echo "install_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
if [ -n "$generator" ]; then
  cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCIPHRONA_TESTS=OFF -DCIPHRONA_WERROR=ON >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
else
  cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCIPHRONA_TESTS=OFF -DCIPHRONA_WERROR=ON >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
fi
cmake --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build failed"; }
cmake --install "$build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }

# Every file under the prefix, and nothing else.
sizes="16 22 24 32 48 64 128 256"
expected=$(
  {
    echo bin/ciphrona
    echo share/applications/ciphrona.desktop
    echo share/ciphrona/ciphrona.hel
    echo share/doc/ciphrona/README.md
    echo share/doc/ciphrona/xciphron.res
    for s in $sizes; do echo "share/icons/hicolor/${s}x${s}/apps/ciphrona.png"; done
    echo share/man/man1/ciphrona.1
    echo share/pixmaps/ciphrona.xpm
  } | LC_ALL=C sort
)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "expected:" >&2
  echo "$expected" >&2
  echo "installed:" >&2
  echo "$installed" >&2
  fail "the installed files differ from the expected list"
fi

# The program is executable, the data files are what the source tree ships.
[ -x "$prefix/bin/ciphrona" ] || fail "bin/ciphrona is not executable"
cmp -s "$source_dir/data/ciphrona.hel" "$prefix/share/ciphrona/ciphrona.hel" || fail "help file differs from data/ciphrona.hel"
cmp -s "$source_dir/data/xciphron.res" "$prefix/share/doc/ciphrona/xciphron.res" || fail "example resource file differs"
cmp -s "$source_dir/data/ciphrona.desktop" "$prefix/share/applications/ciphrona.desktop" || fail "desktop entry differs"
head -n 1 "$prefix/share/ciphrona/ciphrona.hel" | grep -qx '_ciphrona.help_' || fail "help file lacks its header line"

# The program was built to open the help file just installed.
grep -q "$prefix/share/ciphrona/ciphrona.hel" "$prefix/bin/ciphrona" || fail "the program does not name the installed help file"

# Icons: PNG signature and square size of each theme directory; the XPM is the 42 x 64 window icon.
for s in $sizes; do
  png="$prefix/share/icons/hicolor/${s}x${s}/apps/ciphrona.png"
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
  want="$(( s >> 24 & 255 )) $(( s >> 16 & 255 )) $(( s >> 8 & 255 )) $(( s & 255 ))"
  [ "$dims" = "$want $want" ] || fail "$png is not ${s}x${s} (header bytes: $dims)"
done
xpm="$prefix/share/pixmaps/ciphrona.xpm"
head -n 1 "$xpm" | grep -qx '/\* XPM \*/' || fail "ciphrona.xpm is not an XPM file"
sed -n 3p "$xpm" | grep -q '^"42 64 [0-9]* 1",$' || fail "ciphrona.xpm is not 42 x 64"
[ "$(grep -c '^"[0-9a-f]\{42\}"' "$xpm")" -eq 64 ] || fail "ciphrona.xpm does not hold 64 rows of 42 pixels"

# The desktop entry validates and names the program, its icon and its menu categories.
desktop="$prefix/share/applications/ciphrona.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out" >&2; fail "desktop-file-validate rejects the entry"; }
[ -z "$out" ] || { echo "$out" >&2; fail "desktop-file-validate warns"; }
grep -qx 'Exec=ciphrona' "$desktop" || fail "desktop entry does not run ciphrona"
grep -qx 'Icon=ciphrona' "$desktop" || fail "desktop entry does not use the ciphrona icon"
grep -qx 'Categories=Utility;Calculator;' "$desktop" || fail "desktop entry categories"

# The manual page formats without a warning, has a NAME line for whatis, and names the installed
# help file and example resource file.
man_page="$prefix/share/man/man1/ciphrona.1"
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" 2>&1 >"$work/man.txt") || fail "man cannot format the page"
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "man --warnings reports problems"; }
MANWIDTH=400 man -E UTF-8 -l "$man_page" >"$work/man-wide.txt" 2>/dev/null
lexgrog "$man_page" | grep -q 'ciphrona - ' || fail "lexgrog finds no NAME section"
grep -q "$prefix/share/ciphrona/ciphrona.hel" "$work/man-wide.txt" || fail "the manual page does not name the installed help file"
grep -q "$prefix/share/doc/ciphrona/xciphron.res" "$work/man-wide.txt" || fail "the manual page does not name the example resource file"
for section in SYNOPSIS OPTIONS KEYBOARD "RESOURCE FILE" "HELP FILE" ENVIRONMENT FILES; do
  grep -q "^$section" "$work/man.txt" || fail "the manual page has no $section section"
done
echo "install_test: all installed files check out"
