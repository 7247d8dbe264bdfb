#!/bin/sh
# Runs the converters on the shipped examples and says what was written.
#   demo.sh BUILD_DIR
set -e
build=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$build/demo
mkdir -p "$out"

"$build/scenelift/scenelift" "$here/room.old" > "$out/room.new"
echo "scenelift: translated examples/room.old to $out/room.new ($(wc -l < "$out/room.new") lines)"
