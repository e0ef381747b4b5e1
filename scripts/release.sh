#!/bin/sh
# Makes a release from the committed tree: build-release/ciphrona-VERSION.tar.gz (git archive of HEAD),
# the Debian package built from that tarball alone, and SHA256SUMS of both. Refuses when the tree has
# uncommitted changes or the version is not the same everywhere it is written.
#   scripts/release.sh                   the release
#   scripts/release.sh --check-versions  only the version check (the test suite runs it)
set -e
cd "$(dirname "$0")/.."

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

# The version of CMakeLists.txt is the one of CHANGELOG.md's newest entry, of the newest release in
# the AppStream metadata and of what ciphrona -v prints (config/options.h).
version=$(sed -n 's/^project(ciphrona VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
changelog=$(sed -n 's/^## \([0-9.]*\) .*/\1/p' CHANGELOG.md | head -n 1)
[ "$changelog" = "$version" ] || fail "the newest entry of CHANGELOG.md is $changelog, not $version"
metainfo=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' data/org.ciphrona.ciphrona.metainfo.xml | head -n 1)
[ "$metainfo" = "$version" ] || fail "the newest release in the AppStream metadata is $metainfo, not $version"
minor=$(sed -n 's/^constexpr int VERSION_MINOR = \([0-9]*\);/\1/p' config/options.h)
grep -q '"%s version 2\.4\.%1d\\n"' config/options.cpp && [ "2.4.$minor" = "$version" ] ||
  fail "ciphrona -v does not print $version"
[ "$1" = --check-versions ] && exit 0

git diff --quiet HEAD -- || fail "the tree has uncommitted changes; commit them first"
out=$PWD/build-release
rm -rf "$out"
mkdir -p "$out"
git archive --format=tar.gz --prefix="ciphrona-$version/" -o "$out/ciphrona-$version.tar.gz" HEAD
tar -xzf "$out/ciphrona-$version.tar.gz" -C "$out"
"$out/ciphrona-$version/scripts/package.sh" "$out/build"
cp "$out"/build/ciphrona_*.deb "$out/"
(cd "$out" && sha256sum "ciphrona-$version.tar.gz" ciphrona_*.deb >SHA256SUMS)
echo "release.sh: ciphrona $version in $out:"
cat "$out/SHA256SUMS"
