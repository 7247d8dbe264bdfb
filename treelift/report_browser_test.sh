#!/bin/sh
# treelift's report page in a real browser: headless Chromium opens the page
# of a small run with a view in its address (#fate=, #filter=, #sort=), and
# the rows it shows, in their order, are read back from --dump-dom.
#   report_browser_test.sh TREELIFT
# Without chromium the test is skipped (status 77), except under CI.
set -u
treelift=$1
. "${0%/*}/../tests/need_chromium.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/treelift_browser.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/src/rooms"
printf 'sphere s 1 0 0 0\n' > "$work/src/rooms/a.old"
printf 'sphere s 2 0 0 0\n' > "$work/src/rooms/b.old"
printf 'bogus\n' > "$work/src/rooms/c.old"
printf 'notes\n' > "$work/src/notes.txt"
"$treelift" --report "$work/report.html" "$work/src" "$work/dst" > "$work/summary"
[ $? = 1 ] || { echo "FAIL: treelift's status with one failed scene is not 1" >&2; exit 1; }

# shown VIEW: the first cell of each row the page shows for VIEW, in order,
# on one line.
shown() {
  HOME=$work XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work timeout 120 \
    chromium --headless=new --no-sandbox --disable-gpu --virtual-time-budget=5000 \
    --user-data-dir="$work/profile" --dump-dom "file://$work/report.html#$1" \
    > "$work/page.dom" 2> "$work/chromium.log"
  grep -q 'data-ready="yes"' "$work/page.dom" || echo "(the page's script did not finish)"
  grep -o '<tr class="[^"]*" data-fate="[^"]*"[^>]*><td>[^<]*</td>' "$work/page.dom" |
    grep -v 'display: none' | sed 's/.*<td>//; s/<\/td>//' | tr '\n' ' '
}

check() {
  got=$(shown "$1")
  if [ "$got" != "$2" ]; then
    echo "FAIL #$1: shows '$got', expected '$2'" >&2
    failures=$((failures + 1))
  fi
}

check "" "notes.txt rooms/a.old rooms/b.old rooms/c.old "
check "fate=failed" "rooms/c.old "
check "fate=lifted&filter=B.OLD" "rooms/b.old "
check "sort=-1" "rooms/c.old rooms/b.old rooms/a.old notes.txt "
check "sort=3&fate=lifted" "rooms/a.old rooms/b.old "
[ $failures = 0 ] && echo "report page: filters and sorting hold"
[ $failures = 0 ]
