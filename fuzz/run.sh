#!/bin/sh
# Runs every libFuzzer target for SECONDS each (default 600).
#   run.sh BUILD_DIR [SECONDS]
# New corpus entries go to BUILD_DIR/corpus/<target>, outside git; the seeds
# are fuzz/seeds/, the golden cases' inputs and the examples.
set -e
build=$1
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)

seed_dir() {  # collects the seed files of one program into a folder
  dir=$build/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  shift
  n=0
  for f in "$@"; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    cp "$f" "$dir/seed$n"
  done
  echo "$dir"
}

run_target() {  # target seed-dir [extra libFuzzer flags]
  target=$1
  seeds=$2
  shift 2
  binary=$build/fuzz/$target
  [ -x "$binary" ] || { echo "fuzz: $target not built, skipped"; return 0; }
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "fuzz: $target for $seconds s"
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
    -artifact_prefix="$build/crash-$target-" "$@" "$corpus" "$seeds" 2>"$build/$target.log" || {
    tail -40 "$build/$target.log"
    echo "fuzz: $target found a failure (see $build/$target.log)"
    exit 1
  }
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$')
  echo "fuzz: $target ran $runs inputs without a finding"
}

run_target fuzz_scenelift \
  "$(seed_dir scenelift "$root"/tests/cases/scenelift/*/stdin "$root"/examples/*.old \
    "$root"/fuzz/seeds/scenelift/*)" \
  -dict="$root/fuzz/scenelift.dict"
run_target fuzz_facetor \
  "$(seed_dir facetor "$root"/fuzz/seeds/facetor/*)"
run_target fuzz_elevmap \
  "$(seed_dir elevmap "$root"/tests/cases/elevmap/*/stdin)"

# hfimport's seeds: the golden cases' rasters behind the three bytes that
# choose format and options (see hfimport/fuzz_hfimport.cc).
hfimport_seeds() {
  dir=$build/seeds/hfimport
  rm -rf "$dir"
  mkdir -p "$dir"
  n=0
  for f in "$root"/tests/cases/hfimport/*/*; do
    case $f in
      *.tif) k=000 ;; *.png) k=001 ;; *.pgm) k=002 ;; *.asc) k=003 ;;
      *) continue ;;
    esac
    n=$((n + 1))
    { printf "\\$k\\001\\000"; cat "$f"; } > "$dir/seed$n"
  done
  echo "$dir"
}
run_target fuzz_hfimport "$(hfimport_seeds)"
