#!/usr/bin/env bash
# treelift on a generated library of small scenes with shared includes,
# side by side in one run with the shell loop it replaces:
#   1. treelift -j NPROC, against find | xargs -P NPROC running scenelift
#      once per scene (a shell per 50 files writes each output);
#   2. a rerun with nothing changed, against the first run (medians of
#      five reruns and of three first runs);
#   3. a rerun after one shared include changed: it must redo exactly that
#      include and the scenes that include it.
# Wall times are taken side by side, so their ratios hold on a shared
# machine where absolute times do not.
#   treelift.sh BUILD_DIR [COUNT]
set -e
export LC_ALL=C  # a point before the decimals of $EPOCHREALTIME
build=$(cd "$1" && pwd)  # absolute: the loop below runs inside the library
count=${2:-10000}
tools=$build/bench
library=$tools/data/library-$count
scratch=$tools/data/treelift-runs
jobs=$(nproc)
scenelift=$build/bin/scenelift
[ -x "$scenelift" ] && [ -x "$build/bin/treelift" ] || { echo "treelift.sh: build scenelift and treelift first" >&2; exit 1; }
mkdir -p "$tools/data"
[ -d "$library" ] || { echo "generating $count scenes"; "$tools/gen_library" "$library" "$count"; }
# The include that the last rerun changes is put back as generated at the
# end, so every run starts alike.
touched=$library/shared/objects_3.inc
saved=$tools/data/objects_3.inc.saved
cp "$touched" "$saved"
trap 'cp "$saved" "$touched"; rm -f "$saved"' EXIT
rm -rf "$scratch"
mkdir -p "$scratch"

# Each timed step starts once what the step before wrote is on disk, so
# that no step is charged with another's writeback. The first run and the
# rerun are each timed several times and their medians compared.
# The clock is bash's own, read without starting a process: a rerun takes
# a few hundredths of a second, of which a date command's start would be
# a tenth.
seconds() { echo "$1 $2" | awk '{ printf "%.3f", $2 - $1 }'; }
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { tr ' ' '\n' | grep . | sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { print low " to " high }'; }
# One run of treelift into the kept tree, its summary into $1: the seconds.
timed_treelift() {
  sync
  local start=$EPOCHREALTIME
  "$build/bin/treelift" -j "$jobs" "$library" "$scratch/tree" > "$1" || true
  local end=$EPOCHREALTIME
  seconds "$start" "$end"
}

firsts=""
for run in 1 2 3; do  # each into an empty DST; the last one's stays for the reruns
  rm -rf "$scratch/tree"
  firsts="$firsts $(timed_treelift "$scratch/first.txt")"
done
tree_time=$(echo "$firsts" | median)

sync
start=$EPOCHREALTIME
(cd "$library" && find . -type d -exec mkdir -p "$scratch/loop/{}" \; &&
  find . -name '*.old' -print0 |
  xargs -0 -n 50 -P "$jobs" sh -c 'out=$0 lift=$1; shift; for f; do "$lift" "$f" > "$out/$f" || :; done' \
    "$scratch/loop" "$scenelift")
end=$EPOCHREALTIME
loop_time=$(seconds "$start" "$end")
echo "first run of $count scenes: treelift -j $jobs ${tree_time}s (median of 3, $(echo "$firsts" | spread)), find | xargs -P $jobs scenelift ${loop_time}s;" \
  "loop / treelift = $(echo "$loop_time $tree_time" | awk '{ printf "%.1f", $1 / $2 }') (goal: 5 or more)"

reruns=""
for run in 1 2 3 4 5; do
  reruns="$reruns $(timed_treelift "$scratch/second.txt")"
done
rerun_time=$(echo "$reruns" | median)
echo "rerun, nothing changed: ${rerun_time}s (median of 5, $(echo "$reruns" | spread))," \
  "$(echo "$rerun_time $tree_time" | awk '{ printf "%.3f", $1 / $2 }') of the first (goal: under 0.1);" \
  "$(grep 'lifted ' "$scratch/second.txt" | tr -s ' ')"

echo "/* touched */" >> "$touched"
includers=$(grep -rl --include='*.old' 'objects_3.inc' "$library" | wc -l)
touched_time=$(timed_treelift "$scratch/third.txt")
lifted=$(awk '$1 == "lifted" { print $2 }' "$scratch/third.txt")
echo "rerun after one shared include changed: ${touched_time}s, lifted $lifted;" \
  "expected $((includers + 1)) (its $includers includers and itself):" \
  "$([ "$lifted" = $((includers + 1)) ] && echo exact || echo DIFFERENT)"
rm -rf "$scratch"
