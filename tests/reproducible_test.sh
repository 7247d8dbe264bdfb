#!/bin/sh
# Builds the Debian packages twice, from scratch in two different build
# folders, and checks that both give byte-identical files: time stamps come
# from SOURCE_DATE_EPOCH (the last commit's time) and no build path reaches
# the binaries.
#   reproducible_test.sh
set -eu
cd "$(dirname "$0")/.."
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
builds="build/reproducible-a build/reproducible-b"
trap 'rm -rf $builds' EXIT

for dir in $builds; do
  rm -rf "$dir"
  cmake --preset package -B "$dir" >/dev/null
  cmake --build "$dir" >/dev/null
  (cd "$dir" && cpack >/dev/null)
done
count=0
for first in build/reproducible-a/*.deb; do
  second=build/reproducible-b/$(basename "$first")
  if ! cmp "$first" "$second"; then
    echo "reproducible: $(basename "$first") differs between two builds"
    exit 1
  fi
  count=$((count + 1))
done
[ $count -gt 0 ] || { echo "reproducible: no package was built"; exit 1; }
echo "reproducible: $count package(s) byte-identical across two builds"
