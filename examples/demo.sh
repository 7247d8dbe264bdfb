#!/bin/sh
# Runs the converters on the shipped examples and says what was written.
#   demo.sh BUILD_DIR
set -e
build=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$build/demo
mkdir -p "$out"

# A mesh goes through both converters: OFF files -> older syntax -> current syntax.
"$build/bin/facetor" "$here/octahedron" > "$out/octahedron.old"
"$build/bin/scenelift" "$out/octahedron.old" > "$out/octahedron.scene"
echo "facetor:   examples/octahedron.{geom,vnorm,ipcol} -> $out/octahedron.old ($(wc -l < "$out/octahedron.old") lines)"
echo "scenelift: $out/octahedron.old -> $out/octahedron.scene"

"$build/bin/scenelift" "$here/room.old" > "$out/room.scene"
echo "scenelift: examples/room.old -> $out/room.scene ($(wc -l < "$out/room.scene") lines)"

# The room names hills.hf in a heightfield statement.
"$build/bin/elevmap" < "$here/hill.txt" > "$out/hills.hf"
echo "elevmap:   examples/hill.txt -> $out/hills.hf ($(wc -c < "$out/hills.hf") bytes, $(($(wc -l < "$here/hill.txt") - 1)) heights)"

# The example hill seen from above: a shaded-relief picture of hills.hf.
if [ -x "$build/bin/hfinfo" ]; then
  "$build/bin/hfinfo" --preview "$out/hills.png" "$out/hills.hf"
  echo "hfinfo:    $out/hills.hf -> $out/hills.png (shaded relief, 256 x 256)"
fi

# A 16-bit PNG height map through GDAL, when the importer was built.
if [ -x "$build/bin/hfimport" ]; then
  "$build/bin/hfimport" --quiet --scale 0.001 "$here/hill.png" > "$out/hill.hf"
  echo "hfimport:  examples/hill.png -> $out/hill.hf ($(wc -c < "$out/hill.hf") bytes, heights up to 60)"
fi

# A mesh from an OBJ file with materials: meshimport -> older syntax -> current syntax.
if [ -x "$build/bin/meshimport" ]; then
  "$build/bin/meshimport" "$here/crate.obj" > "$out/crate.old"
  "$build/bin/scenelift" "$out/crate.old" > "$out/crate.scene"
  echo "meshimport: examples/crate.{obj,mtl} -> $out/crate.old ($(grep -c '^triangle' "$out/crate.old") triangles)"
  echo "scenelift: $out/crate.old -> $out/crate.scene"
fi
