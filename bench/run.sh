#!/bin/sh
# Builds nothing: expects the release build in BUILD_DIR (with bench_tools).
# Generates the inputs once into BUILD_DIR/bench/data/ (removed by make
# clean), then times each tool five times with output to /dev/null. The
# three converters run in turn with a minimal reference loop for the same
# work (bench/reference_*.cc), and the ratio of the medians is printed:
# ratios taken side by side hold on a shared machine, absolute times do not.
#   run.sh BUILD_DIR [RUNS]
set -e
build=$1
runs=${2:-5}
here=$(dirname "$0")
tools=$build/bench
data=$tools/data
mkdir -p "$data"

[ -s "$data/scene.old" ] || { echo "generating scene.old"; "$tools/gen_scene" 100 > "$data/scene.old"; }
[ -s "$data/mesh.geom" ] || { echo "generating mesh.*"; "$tools/gen_mesh" "$data/mesh" 1000000; }
[ -s "$data/heights.txt" ] || { echo "generating heights.txt"; "$tools/gen_heights" 4097 > "$data/heights.txt"; }

mesh_bytes=$(cat "$data/mesh.geom" "$data/mesh.vnorm" "$data/mesh.ipcol" | wc -c)
"$tools/measure" "$runs" "$data/heights.txt" in elevmap -- "$build/bin/elevmap" \
  -- "$tools/reference_elevmap"
"$tools/measure" "$runs" "$data/scene.old" in scenelift -- "$build/bin/scenelift" \
  -- "$tools/reference_scenelift"
export MEASURE_INPUT_BYTES=$mesh_bytes
"$tools/measure" "$runs" - out "facetor" -- "$build/bin/facetor" "$data/mesh" \
  -- "$tools/reference_facetor" "$data/mesh"
"$tools/measure" "$runs" - out "facetor reversed" -- "$build/bin/facetor" "$data/mesh" r \
  -- "$tools/reference_facetor" "$data/mesh" r
unset MEASURE_INPUT_BYTES

# hfimport beside gdal_translate -of ENVI (the same 4-byte floats, raw) on an
# 8193 x 8193 float32 GeoTIFF and a 16-bit PNG of it, when hfimport is built.
# Both write a file on tmpfs (BENCH_SCRATCH, default /dev/shm), so that
# neither is timed against a disk. A run on the small example PNG gives the
# memory that GDAL itself takes, for comparison.
if [ -x "$build/bin/hfimport" ] && command -v gdal_translate >/dev/null 2>&1; then
  if [ ! -s "$data/terrain.tif" ] || [ ! -s "$data/terrain.png" ]; then
    echo "generating terrain.tif, terrain.png (the PNG takes a minute)"
    "$tools/gen_raster" 8193 "$data/terrain.tif" "$data/terrain.png"
  fi
  scratch=${BENCH_SCRATCH:-/dev/shm}/hfimport-bench.$$
  mkdir -p "$scratch"
  "$tools/measure" 5 - out "hfimport small png" -- "$build/bin/hfimport" --quiet "$here/../examples/hill.png"
  for kind in tif png; do
    raster=$data/terrain.$kind
    export MEASURE_INPUT_BYTES=$(wc -c < "$raster")
    MEASURE_STDOUT=$scratch/out.hf "$tools/measure" 5 - out "hfimport $kind" -- \
      "$build/bin/hfimport" --quiet "$raster"
    MEASURE_OUTPUT_BYTES=$((4 * 8193 * 8193)) "$tools/measure" 5 - out "gdal_translate $kind" -- \
      gdal_translate -q -of ENVI -ot Float32 "$raster" "$scratch/out.envi"
    unset MEASURE_INPUT_BYTES
  done
  rm -rf "$scratch"
fi

# meshimport on a binary PLY and an OBJ of the same mesh, side by side with
# the library's own converter (assimp export to OBJ) and with the library's
# read alone, whose peak memory is the scene's.
# (assimp export takes tens of seconds per run: timed once.)
if [ -x "$build/bin/meshimport" ] && [ -x "$tools/gen_import_mesh" ]; then
  [ -s "$data/import.obj" ] || { echo "generating import.ply, import.obj"; "$tools/gen_import_mesh" "$data/import" 1000000; }
  for format in ply obj; do
    file=$data/import.$format
    "$tools/measure" 5 "$file" out "meshimport $format" -- "$build/bin/meshimport" "$file"
    if command -v assimp >/dev/null 2>&1; then
      "$tools/measure" 1 "$file" in "assimp export $format" -- assimp export "$file" "$data/export.obj"
    fi
    "$tools/measure" 3 "$file" in "library read $format" -- "$tools/assimp_read" "$file"
  done
  rm -f "$data/export.obj" "$data/export.mtl"
fi

# sceneview on the same 2,000,000-triangle mesh, through meshimport and
# scenelift: the page's size against the float32 vertex data it draws, its
# generation time beside scenelift's on the same scene, and the time until
# headless Chromium has drawn the page's first picture (when installed).
if [ -x "$build/bin/sceneview" ] && [ -x "$build/bin/meshimport" ] && [ -s "$data/import.ply" ]; then
  if [ ! -s "$data/view.scene" ]; then
    echo "generating view.old, view.scene (meshimport, scenelift)"
    "$build/bin/meshimport" --quiet "$data/import.ply" > "$data/view.old"
    "$build/bin/scenelift" "$data/view.old" > "$data/view.scene"
  fi
  "$tools/measure" 3 "$data/view.old" in "scenelift (the mesh)" -- "$build/bin/scenelift"
  "$tools/measure" 3 "$data/view.scene" out "sceneview (the mesh)" -- "$build/bin/sceneview"
  "$build/bin/sceneview" "$data/view.scene" -o "$data/view.html"
  triangles=$(grep -c '^triangle' "$data/view.scene")
  normals=1
  grep -q '^triangle [^ ]*\( [^ ]*\)\{18\} *$' "$data/view.scene" && normals=2
  vertex_bytes=$((triangles * 9 * 4 * normals))
  page_bytes=$(wc -c < "$data/view.html")
  echo "sceneview page: $page_bytes bytes for $triangles triangles;" \
    "float32 vertex data $vertex_bytes bytes; page / data = $(awk "BEGIN { printf \"%.2f\", $page_bytes / $vertex_bytes }")"
  if command -v chromium >/dev/null 2>&1; then
    profile=$data/chromium-profile
    start=$(date +%s.%N)
    # Random corners make every triangle cross much of the picture: the
    # software rasteriser's worst case, given at most 15 minutes.
    HOME=$profile timeout 900 chromium --headless=new --no-sandbox --disable-gpu \
      --enable-unsafe-swiftshader --use-angle=swiftshader --hide-scrollbars --window-size=800,600 \
      --virtual-time-budget=900000 --user-data-dir="$profile" \
      --dump-dom "file://$(cd "$data" && pwd)/view.html#probe" 2>/dev/null > "$data/view.dom"
    end=$(date +%s.%N)
    drawn=no
    grep -q 'data-drawn="yes"' "$data/view.dom" && drawn=yes
    echo "sceneview page in headless Chromium (SwiftShader): first picture drawn: $drawn," \
      "$(awk "BEGIN { printf \"%.1f\", $end - $start }") s from start"
    rm -rf "$profile" "$data/view.dom"
  fi
fi

# treelift on a library of 10,000 small scenes beside a find | xargs loop,
# then its two reruns (bench/treelift.sh).
if [ -x "$build/bin/treelift" ]; then
  bash "$here/treelift.sh" "$build"
fi
