#!/bin/sh
# The source tarball of `cmake --build BUILD --target package_source`: every committed file, and no
# version control data or build folder.
#
#   source_tarball_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
source_dir=$1
build=$2
work=$3

fail() {
  echo "source_tarball_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cpack --config "$build/CPackSourceConfig.cmake" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
tarball=$(ls "$work"/ciphrona-*.tar.gz 2>/dev/null | head -n 1)
[ -n "$tarball" ] || { cat "$work/cpack.log"; fail "no tarball was made"; }
name=$(basename "$tarball" .tar.gz)
tar -tzf "$tarball" | grep -v '/$' | sed "s|^$name/||" | LC_ALL=C sort >"$work/files.txt"
if grep -E '^(\.git(/|$)|build[^/]*/)' "$work/files.txt" >&2; then fail "the tarball holds version control data or build output"; fi
for f in CMakeLists.txt LICENSE CHANGELOG.md README.md; do
  grep -qx "$f" "$work/files.txt" || fail "the tarball lacks $f"
done
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files | LC_ALL=C sort >"$work/committed.txt"
  missing=$(LC_ALL=C comm -23 "$work/committed.txt" "$work/files.txt")
  [ -z "$missing" ] || { echo "$missing" >&2; fail "the tarball lacks committed files"; }
fi
echo "source_tarball_test: $(basename "$tarball") holds the source tree"
