#!/bin/sh
# meshimport whose reader goes away after one line ends as the other
# programs do: by SIGPIPE (status 141 in the shell), without a message,
# and with no import child left behind.
#   closed_pipe.sh MESHIMPORT
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 20000 triangles: far more text than a pipe holds.
awk 'BEGIN {
  n = 20000; print "OFF"; print 3 * n, n, 0
  for (i = 0; i < n; i++) { print i, 0, 0; print i, 1, 0; print i, 0, 1 }
  for (i = 0; i < n; i++) print 3, 3 * i, 3 * i + 1, 3 * i + 2
}' > "$work/big.off"

status=$( { "$program" "$work/big.off" 2> "$work/err"; echo $? > "$work/status"; } | head -1 > /dev/null
          cat "$work/status")
fail=0
[ "$status" = 141 ] || { echo "status $status, not 141 (SIGPIPE)"; fail=1; }
[ -s "$work/err" ] && { echo "unexpected message:"; cat "$work/err"; fail=1; }
if pgrep -f "$work/big.off" > /dev/null; then
  echo "an import child was left behind"
  fail=1
fi
exit $fail
