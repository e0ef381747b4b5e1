#!/bin/sh
# Builds ciphrona for a private prefix, installs it there and checks every installed file:
# the exact list, the icons' sizes, the desktop entry (desktop-file-validate), the AppStream metadata
# (appstreamcli) and the manual page (man --warnings, lexgrog). The same build installed under a
# second prefix, and then moved, finds its own help file. The installed tree is then used by
# installed_program_test.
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
    echo share/applications/org.ciphrona.ciphrona.desktop
    echo share/ciphrona/ciphrona.hel
    echo share/doc/ciphrona/CHANGELOG.md
    echo share/doc/ciphrona/LICENSE
    echo share/doc/ciphrona/README.md
    echo share/doc/ciphrona/xciphron.res
    for s in $sizes; do echo "share/icons/hicolor/${s}x${s}/apps/ciphrona.png"; done
    echo share/man/man1/ciphrona.1
    echo share/metainfo/org.ciphrona.ciphrona.metainfo.xml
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
cmp -s "$source_dir/data/org.ciphrona.ciphrona.desktop" "$prefix/share/applications/org.ciphrona.ciphrona.desktop" || fail "desktop entry differs"
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/ciphrona/LICENSE" || fail "LICENSE differs"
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

# The desktop entry validates and names the program, its icon, its menu categories and its windows.
desktop="$prefix/share/applications/org.ciphrona.ciphrona.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out" >&2; fail "desktop-file-validate rejects the entry"; }
[ -z "$out" ] || { echo "$out" >&2; fail "desktop-file-validate warns"; }
grep -qx 'Exec=ciphrona' "$desktop" || fail "desktop entry does not run ciphrona"
grep -qx 'Icon=ciphrona' "$desktop" || fail "desktop entry does not use the ciphrona icon"
grep -qx 'Categories=Utility;Calculator;' "$desktop" || fail "desktop entry categories"
# Launchers show a busy pointer until the program's startup notification, and tie its windows
# (class "Ciphrona") to the entry.
grep -qx 'StartupNotify=true' "$desktop" || fail "desktop entry does not ask for startup notification"
grep -qx 'StartupWMClass=Ciphrona' "$desktop" || fail "desktop entry does not name the window class"

# The AppStream metadata validates without an error or a warning, alone and with the tree it describes,
# and names the desktop entry, the program and the licence.
metainfo="$prefix/share/metainfo/org.ciphrona.ciphrona.metainfo.xml"
for check in "validate --no-net --pedantic $metainfo" "validate-tree --no-net --pedantic $prefix"; do
  # shellcheck disable=SC2086
  out=$(appstreamcli $check 2>&1) || { echo "$out" >&2; fail "appstreamcli $check fails"; }
  if echo "$out" | grep -qE '^[EW]:'; then echo "$out" >&2; fail "appstreamcli $check reports problems"; fi
done
grep -q '<launchable type="desktop-id">org.ciphrona.ciphrona.desktop</launchable>' "$metainfo" || fail "metainfo does not launch the desktop entry"
grep -q '<binary>ciphrona</binary>' "$metainfo" || fail "metainfo does not provide the program"
grep -q '<project_license>X11</project_license>' "$metainfo" || fail "metainfo licence"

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
# One build, a second prefix: the same files. That tree, and the tree moved after installing, find the
# help file beside the program when nothing is at the built-in default; the default and -h come first.
# The program is run without a display: it looks for its help file before it opens one, and says
# which name it could not open.
second=$work/second
cmake --install "$build" --prefix "$second" >"$work/install-second.log" 2>&1 || { cat "$work/install-second.log"; fail "install under a second prefix failed"; }
[ "$(cd "$second" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected" ] || fail "the second prefix holds other files"
mkdir -p "$work/empty"
help_message() {  # what the program at $1 (with arguments) says of its help file
  program=$1
  shift
  (cd "$work/empty" && env -u DISPLAY HOME=/nonexistent "$program" "$@" 2>&1 >/dev/null | tr -d '\r' | grep 'Help file' || true)
}
default_help="$prefix/share/ciphrona/ciphrona.hel"
[ -z "$(help_message "$second/bin/ciphrona")" ] || fail "the second tree does not find a help file with both in place"
mv "$second/share/ciphrona/ciphrona.hel" "$work/second.hel"
[ -z "$(help_message "$second/bin/ciphrona")" ] || fail "the second tree does not take the built-in default first"
mv "$work/second.hel" "$second/share/ciphrona/ciphrona.hel"
mv "$default_help" "$work/default.hel"
[ -z "$(help_message "$second/bin/ciphrona")" ] || fail "the second tree does not find its own help file"
mv "$second" "$work/moved"
[ -z "$(help_message "$work/moved/bin/ciphrona")" ] || fail "the moved tree does not find its own help file"
[ "$(help_message "$work/moved/bin/ciphrona" -h /nonexistent/help.hel)" = \
  "$work/moved/bin/ciphrona: Help file: /nonexistent/help.hel not found" ] || fail "-h does not come first"
rm "$work/moved/share/ciphrona/ciphrona.hel"
[ "$(help_message "$work/moved/bin/ciphrona")" = "$work/moved/bin/ciphrona: Help file: $default_help not found" ] ||
  fail "without any help file the message does not name the built-in default"
mv "$work/default.hel" "$default_help"
echo "install_test: all installed files check out"
