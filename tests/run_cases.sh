#!/usr/bin/env bash
# Runs golden cases of one program and compares stdout, stderr and the exit
# status byte for byte.
#
#   run_cases.sh PROGRAM_BINARY CASE_DIR...
#   e.g. tests/run_cases.sh build/release/bin/elevmap tests/cases/elevmap/*/
# (ctest runs each case as its own test, named PROGRAM/CASE.)
#
# A case is a folder holding:
#   args    optional; one argument per line (an empty line is an empty argument)
#   stdin   optional; fed to standard input (otherwise standard input is empty)
#   stdout  optional; expected standard output (absent: must be empty)
#   stderr  optional; expected error stream (absent: must be empty)
#   status  optional; expected exit status (absent: 0)
# The program runs with the case folder as working directory, so other files
# there (input files named by the arguments) can be opened. What it writes
# goes to a folder under $TMPDIR that is removed at the end.
set -u
program=$(realpath "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
for dir in "$@"; do
  dir=$(realpath "$dir")
  name=$(basename "$(dirname "$dir")")/$(basename "$dir")
  args=()
  if [ -f "$dir/args" ]; then
    mapfile -t args < "$dir/args"
  fi
  input=/dev/null
  [ -f "$dir/stdin" ] && input="$dir/stdin"
  (cd "$dir" && "$program" "${args[@]}" < "$input" > "$work/out" 2> "$work/err")
  status=$?
  want_status=0
  [ -f "$dir/status" ] && want_status=$(cat "$dir/status")
  ok=1
  for stream in out err; do
    expected=/dev/null
    [ -f "$dir/std$stream" ] && expected="$dir/std$stream"
    if ! cmp -s "$expected" "$work/$stream"; then
      ok=0
      echo "FAIL $name: std$stream differs"
      diff <(od -c "$expected") <(od -c "$work/$stream") | head -20
    fi
  done
  if [ "$status" != "$want_status" ]; then
    ok=0
    echo "FAIL $name: status $status, expected $want_status"
  fi
  if [ $ok = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
[ $# -gt 1 ] && echo "$passed passed, $failed failed"
[ $failed = 0 ] && [ $# -gt 0 ]
