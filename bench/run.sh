#!/bin/sh
# Builds nothing: expects the release build in BUILD_DIR (with bench_tools).
# Generates the inputs once into BUILD_DIR/bench/data/ (removed by make
# clean), then times each tool five times with output to /dev/null.
#   run.sh BUILD_DIR
set -e
build=$1
tools=$build/bench
data=$tools/data
mkdir -p "$data"

[ -s "$data/scene.old" ] || { echo "generating scene.old"; "$tools/gen_scene" 100 > "$data/scene.old"; }
[ -s "$data/mesh.geom" ] || { echo "generating mesh.*"; "$tools/gen_mesh" "$data/mesh" 1000000; }
[ -s "$data/heights.txt" ] || { echo "generating heights.txt"; "$tools/gen_heights" 4097 > "$data/heights.txt"; }

mesh_bytes=$(cat "$data/mesh.geom" "$data/mesh.vnorm" "$data/mesh.ipcol" | wc -c)
"$tools/measure" 5 "$data/scene.old" in scenelift -- "$build/bin/scenelift"
MEASURE_INPUT_BYTES=$mesh_bytes "$tools/measure" 5 - out "facetor" -- "$build/bin/facetor" "$data/mesh"
MEASURE_INPUT_BYTES=$mesh_bytes "$tools/measure" 5 - out "facetor reversed" -- "$build/bin/facetor" "$data/mesh" r
"$tools/measure" 5 "$data/heights.txt" in elevmap -- "$build/bin/elevmap"
