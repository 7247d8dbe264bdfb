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

# Sets `binary` and `corpus` for TARGET and says that its run starts; fails
# when the target is not built.
prepare_target() {  # target
  binary=$build/fuzz/$1
  [ -x "$binary" ] || { echo "fuzz: $1 not built, skipped"; return 1; }
  corpus=$build/corpus/$1
  mkdir -p "$corpus"
  echo "fuzz: $1 for $seconds s"
}

run_target() {  # target seed-dir [extra libFuzzer flags]
  target=$1
  seeds=$2
  shift 2
  prepare_target "$target" || return 0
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
run_target fuzz_sceneview "$(seed_dir sceneview "$root"/fuzz/seeds/sceneview/*)"
run_target fuzz_facetor \
  "$(seed_dir facetor "$root"/fuzz/seeds/facetor/*)"
run_target fuzz_elevmap \
  "$(seed_dir elevmap "$root"/tests/cases/elevmap/*/stdin)"

# The first stack frame of a replayed finding that is neither the
# sanitizers', libFuzzer's, nor the C and C++ runtimes' (the signal
# machinery of an abort() that the library calls, or of libFuzzer's alarm
# at a timeout, included).
first_own_frame() {
  grep -E '^ *#[0-9]+ ' | grep -v -E 'in (operator new|operator delete|malloc|calloc|realloc|free|mem(cpy|move|set|cmp)|str[a-z]*|__interceptor|__asan|__sanitizer|__ubsan|__lsan|fuzzer::|LLVMFuzzer)|libc\.so|libstdc\+\+|libgcc' |
    grep -v -E 'in (__pthread_kill_implementation|__pthread_kill_internal|pthread_kill|raise|abort) ' |
    head -1
}

# A target whose import library fails on some damaged files by itself: the
# target runs in fork mode and goes on past the library's kinds of failure
# named by the flags after LIMITS; afterwards every finding is replayed, and
# one whose first own frame is not inside LIBRARY (a pattern of its shared
# object's name) fails the run. With MODE strict, a failure that the flags do
# not let pass (a crash, say) fails the run as it would in run_target.
# LIMITS are the fuzzer's limits, for the run and the replays.
#   run_library_target TARGET SEEDS LIBRARY MODE LIMITS FLAG...
run_library_target() {
  target=$1
  seeds=$2
  library=$3
  mode=$4
  limits=$5
  shift 5
  prepare_target "$target" || return 0
  found=$build/findings-$target
  log=$build/$target.log
  rm -rf "$found"
  mkdir -p "$found"
  # shellcheck disable=SC2086 # LIMITS is a list of flags
  if ! "$binary" -fork=1 "$@" -timeout=20 $limits -max_total_time="$seconds" \
    -artifact_prefix="$found/" "$corpus" "$seeds" 2>"$log" && [ "$mode" = strict ]; then
    tail -40 "$log"
    echo "fuzz: $target found a failure (see $log)"
    exit 1
  fi
  in_library=0
  ours=0
  unreproduced=0
  for artifact in "$found"/*; do
    [ -f "$artifact" ] || continue
    # A read past a buffer faults or not with the heap's layout: a finding
    # is replayed up to three times.
    frame=
    replays=0
    while [ -z "$frame" ] && [ $replays -lt 3 ]; do
      replays=$((replays + 1))
      # shellcheck disable=SC2086
      if "$binary" -timeout=20 $limits "$artifact" > "$found/replay.log" 2>&1; then
        continue
      fi
      frame=$(first_own_frame < "$found/replay.log")
      [ -n "$frame" ] || frame="none (the replay failed without a stack)"
    done
    rm -f "$found/replay.log"
    case $frame in
      "") unreproduced=$((unreproduced + 1)) ;;
      *$library*) in_library=$((in_library + 1)) ;;
      *)
        ours=$((ours + 1))
        echo "fuzz: $target: finding outside the library: $artifact"
        echo "  first frame: ${frame:-none}"
        ;;
    esac
  done
  runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  [ "${runs:-0}" -gt 0 ] || { tail -20 "$log"; echo "fuzz: $target did not run"; exit 1; }
  echo "fuzz: $target ran ${runs:-0} inputs; findings inside the library: $in_library, elsewhere: $ours, not reproduced in three replays: $unreproduced"
  [ "$ours" = 0 ] || exit 1
}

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
# GDAL's resampling loops without end on some damaged rasters (a 3 x 3
# GeoTIFF whose strip offsets have the wrong type, resampled to any size):
# a hang inside the library lets the run go on; any other finding fails it.
run_library_target fuzz_hfimport "$(hfimport_seeds)" libgdal strict "-rss_limit_mb=4096" \
  -ignore_timeouts=1

# hfinfo's seeds: a 2 x 2 grid (heights 0, 1, 2.5, -1) behind each of the
# four bytes that choose summary, preview, GeoTIFF and PNG export, and a
# truncated one (see hfinfo/fuzz_hfinfo.cc).
hfinfo_seeds() {
  dir=$build/seeds/hfinfo
  rm -rf "$dir"
  mkdir -p "$dir"
  grid='\002\000\000\000\000\000\000\000\000\000\200\077\000\000\040\100\000\000\200\277'
  for mode in 0 1 2 3; do
    printf "\\00$mode$grid" > "$dir/seed$mode"
  done
  printf '\000\003\000\000\000\000\000\200\077' > "$dir/seed4"
  echo "$dir"
}
run_target fuzz_hfinfo "$(hfinfo_seeds)"

# meshimport's seeds are the golden cases' mesh files and the files that
# crashed or hung the import library (fuzz/meshimport-library/), each behind
# the byte that names its format (0 OBJ, 1 PLY, 2 STL, 3 OFF) with no
# option set.
meshimport_seeds() {
  dir=$build/seeds/meshimport
  rm -rf "$dir"
  mkdir -p "$dir"
  n=0
  for f in "$root"/tests/cases/meshimport/*/*.obj "$root"/tests/cases/meshimport/*/*.ply \
           "$root"/tests/cases/meshimport/*/*.stl "$root"/tests/cases/meshimport/*/*.off \
           "$root"/fuzz/meshimport-library/*; do
    [ -f "$f" ] || continue
    case $f in *.obj) byte='\000' ;; *.ply) byte='\001' ;; *.stl) byte='\002' ;; *) byte='\003' ;; esac
    n=$((n + 1))
    { printf "$byte"; cat "$f"; } > "$dir/seed$n"
  done
  echo "$dir"
}

# The import library crashes on some damaged files (fuzz/meshimport-library/
# and the README), so its crashes, running out of memory and hangs let the
# run go on. The limits are the program's: its reads past the end of a file
# are stopped by the same code, and its memory cap, which cannot stand
# beside the address sanitizer, is -malloc_limit_mb here.
export LSAN_OPTIONS="suppressions=$root/fuzz/meshimport.supp"
run_library_target fuzz_meshimport "$(meshimport_seeds)" libassimp lenient \
  "-rss_limit_mb=4096 -malloc_limit_mb=4096" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1
