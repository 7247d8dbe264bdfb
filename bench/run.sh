#!/bin/sh
# Builds nothing: expects the release build in BUILD_DIR (with bench_tools).
# Generates the inputs once into bench/data/ (outside git), then times each
# tool five times with output to /dev/null.
#   run.sh BUILD_DIR
set -e
build=$1
here=$(cd "$(dirname "$0")" && pwd)
data=$here/data
tools=$build/bench
mkdir -p "$data"

[ -s "$data/scene.old" ] || { echo "generating scene.old"; "$tools/gen_scene" 100 > "$data/scene.old"; }
[ -s "$data/mesh.geom" ] || { echo "generating mesh.*"; "$tools/gen_mesh" "$data/mesh" 1000000; }
[ -s "$data/heights.txt" ] || { echo "generating heights.txt"; "$tools/gen_heights" 4097 > "$data/heights.txt"; }

mesh_bytes=$(cat "$data/mesh.geom" "$data/mesh.vnorm" "$data/mesh.ipcol" | wc -c)
"$tools/measure" 5 "$data/scene.old" in scenelift -- "$build/scenelift/scenelift"
MEASURE_INPUT_BYTES=$mesh_bytes "$tools/measure" 5 - out "facetor" -- "$build/facetor/facetor" "$data/mesh"
MEASURE_INPUT_BYTES=$mesh_bytes "$tools/measure" 5 - out "facetor reversed" -- "$build/facetor/facetor" "$data/mesh" r
"$tools/measure" 5 "$data/heights.txt" in elevmap -- "$build/elevmap/elevmap"

# meshimport on a binary PLY and an OBJ of the same mesh, side by side with
# the library's own converter (assimp export to OBJ) and with the library's
# read alone, whose peak memory is the scene's.
# (assimp export takes tens of seconds per run: timed once.)
if [ -x "$build/meshimport/meshimport" ] && [ -x "$tools/gen_import_mesh" ]; then
  [ -s "$data/import.obj" ] || { echo "generating import.ply, import.obj"; "$tools/gen_import_mesh" "$data/import" 1000000; }
  for format in ply obj; do
    file=$data/import.$format
    "$tools/measure" 5 "$file" out "meshimport $format" -- "$build/meshimport/meshimport" "$file"
    if command -v assimp >/dev/null 2>&1; then
      "$tools/measure" 1 "$file" in "assimp export $format" -- assimp export "$file" "$data/export.obj"
    fi
    "$tools/measure" 3 "$file" in "library read $format" -- "$tools/assimp_read" "$file"
  done
  rm -f "$data/export.obj" "$data/export.mtl"
fi
