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

# Each scene as a self-contained 3D page (open it in a browser), when
# sceneview was built: the room (its heightfield reads hills.hf beside it),
# the crate, and the hill on its own.
if [ -x "$build/bin/sceneview" ]; then
  "$build/bin/sceneview" "$out/room.scene" -o "$out/room.html"
  echo "sceneview: $out/room.scene -> $out/room.html ($(wc -c < "$out/room.html") bytes)"
  if [ -f "$out/crate.scene" ]; then
    "$build/bin/sceneview" "$out/crate.scene" -o "$out/crate.html"
    echo "sceneview: $out/crate.scene -> $out/crate.html"
  fi
  cat > "$out/hill.scene" <<'SCENE'
/* The example hill, seen from the south-west. */
eyep -6 -8 10
lookp 4 4 2
up 0 0 1
fov 45
screen 640 480
background 0.6 0.75 0.9
light 1
point -10 -10 30
surface grass
	ambient 0.05 0.1 0.05
	diffuse 0.4 0.7 0.3
heightfield grass hills.hf
scale 8 8 0.5
SCENE
  "$build/bin/sceneview" "$out/hill.scene" -o "$out/hill.html"
  echo "sceneview: $out/hill.scene -> $out/hill.html"
fi
