#!/bin/sh
# sceneview's pages in a real browser: headless Chromium with software
# WebGL renders each small scene of the table below; the page, opened with
# "#probe", writes a 9 x 9 grid of its picture's pixels (top row first) and
# any problem of its own into itself, and --dump-dom hands them over.
#   browser_test.sh SCENEVIEW
# Without chromium the test is skipped (status 77), except under CI.
set -u
sceneview=$1
. "${0%/*}/../tests/need_chromium.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/sceneview_browser.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL $case: $*" >&2
  failures=$((failures + 1))
}

# page CASE [SCENEVIEW OPTIONS]: the scene in $work/CASE.scene as a page,
# rendered at 400 x 300; leaves the dumped page in $work/CASE.dom and the
# pixel grid in $work/CASE.grid (9 lines of 9 rrggbb words).
page() {
  case=$1
  shift
  if ! "$sceneview" "$@" "$work/$case.scene" -o "$work/$case.html" 2> "$work/$case.err"; then
    fail "sceneview: $(cat "$work/$case.err")"
    return 1
  fi
  # Chromium's own files (profile, crash reports) stay in the scratch folder.
  HOME=$work XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work timeout 120 \
    chromium --headless=new --no-sandbox --disable-gpu --enable-unsafe-swiftshader \
    --use-angle=swiftshader --hide-scrollbars --window-size=400,300 \
    --virtual-time-budget=10000 --user-data-dir="$work/profile" --enable-logging=stderr --v=0 \
    --dump-dom "file://$work/$case.html#probe-pick" > "$work/$case.dom" 2> "$work/$case.log"
  sed -n '/<pre id="probe">/,/<\/pre>/p' "$work/$case.dom" |
    sed 's/.*<pre id="probe">//; s/<\/pre>.*//' > "$work/$case.grid"
  # The console holds no error: the page gathers errors and console.error
  # calls from its first script on, and marks the end of its own script.
  grep -q 'data-drawn="yes"' "$work/$case.dom" || fail "the page's script did not finish"
  grep -q '<pre id="errors"></pre>' "$work/$case.dom" ||
    fail "errors in the page: $(sed -n '/<pre id="errors">/,/<\/pre>/p' "$work/$case.dom")"
  if grep 'CONSOLE' "$work/$case.log" | grep -v 'GPU stall due to ReadPixels' |
       grep -qi 'error\|uncaught'; then
    fail "console: $(grep CONSOLE "$work/$case.log" | head -3)"
  fi
  [ "$(wc -l < "$work/$case.grid")" -eq 9 ] || { fail "no pixel grid in the page"; return 1; }
}

# pixel ROW COL: the rrggbb word of that cell (0 to 8 each).
pixel() { sed -n "$(($1 + 1))p" "$work/$case.grid" | cut -d' ' -f$(($2 + 1)); }
red() { printf '%d' "0x$(echo "$1" | cut -c1-2)"; }
green() { printf '%d' "0x$(echo "$1" | cut -c3-4)"; }
blue() { printf '%d' "0x$(echo "$1" | cut -c5-6)"; }
# A cell is "reddish" when red clearly leads.
is_red() { [ "$(red "$1")" -gt 100 ] && [ "$(green "$1")" -lt 60 ] && [ "$(blue "$1")" -lt 60 ]; }
# Whether any cell of rows R1..R2 and columns C1..C2 is reddish.
any_red() {
  for r in $(seq "$1" "$2"); do
    for c in $(seq "$3" "$4"); do
      is_red "$(pixel "$r" "$c")" && return 0
    done
  done
  return 1
}
near() { [ "$1" -ge $(($2 - $3)) ] && [ "$1" -le $(($2 + $3)) ]; }

# A red sphere, a white light at the eye, a blue background; VIEW lines go first.
red_sphere_scene() {
  printf '%s\n' "$2" "screen 400 300" "fov 40 30" "background 0 0 1" "light 1" \
    "point 0 -10 0" "surface red" "	diffuse 1 0 0" "$3" > "$work/$1.scene"
}
view="eyep 0 -10 0
lookp 0 0 0
up 0 0 1"

# Straight ahead: the centre is red, the corners are the background.
red_sphere_scene ahead "$view" "sphere red 2 0 0 0"
if page ahead; then
  is_red "$(pixel 4 4)" || fail "centre is $(pixel 4 4), not red"
  for corner in "0 0" "0 8" "8 0" "8 8"; do
    [ "$(pixel $corner)" = 0000ff ] || fail "corner $corner is $(pixel $corner), not the background"
  done
  # Clicking the sphere names its surface and line.
  grep -q "<p id=\"picked\">surface red: $work/ahead.scene, line 11</p>" "$work/ahead.dom" ||
    fail "a click names $(grep -o '<p id="picked">[^<]*' "$work/ahead.dom")"
fi

# An object to the camera's right appears in the right half only.
red_sphere_scene right "$view" "sphere red 1 2 0 0"
if page right; then
  any_red 0 8 5 8 || fail "nothing red in the right half"
  any_red 0 8 0 3 && fail "red in the left half"
fi

# "up" turns the picture: with up along +x the same object is above the centre.
red_sphere_scene turned "eyep 0 -10 0
lookp 0 0 0
up 1 0 0" "sphere red 1 2 0 0"
if page turned; then
  any_red 0 3 0 8 || fail "nothing red in the upper half"
  any_red 5 8 0 8 && fail "red in the lower half"
fi

# A surface's diffuse colour is what a white light straight on shows.
red_sphere_scene diffuse "$view" "surface clay
	diffuse 0.6 0.3 0.1
box clay -5 -1 -5 5 0 5"
if page diffuse; then
  centre=$(pixel 4 4)
  near "$(red "$centre")" 153 4 && near "$(green "$centre")" 77 4 &&
    near "$(blue "$centre")" 26 4 || fail "a 0.6 0.3 0.1 surface shows as $centre"
fi

# End caps appear only with ENDCAPS: looking down an open tube, the centre
# is the background; with the caps it is the cap.
red_sphere_scene caps "eyep 0 -10 0
lookp 0 0 0
up 0 0 1" "cylinder red 1 0 -1 0 0 1 0
#ifdef ENDCAPS
disc red 1 0 -1 0 0 -2 0
disc red 1 0 1 0 0 2 0
#endif"
if page caps; then
  [ "$(pixel 4 4)" = 0000ff ] || fail "without ENDCAPS the centre is $(pixel 4 4), not open"
fi
cp "$work/caps.scene" "$work/capped.scene"
if page capped -D ENDCAPS; then
  is_red "$(pixel 4 4)" || fail "with ENDCAPS the centre is $(pixel 4 4), not the cap"
fi

# An instance appears at its transform; many of them are drawn too.
red_sphere_scene instance "$view" "name ball list
sphere red 1 0 0 0
end
object ball translate 3 0 0
object ball scale 0.2 0.2 0.2 translate 3 0 2.5"
if page instance; then
  any_red 3 5 5 8 || fail "the instance is not right of the centre"
  any_red 0 8 0 3 && fail "red left of the centre"
  grep -q "<p id=\"picked\">Nothing there.</p>" "$work/instance.dom" ||
    fail "a click on nothing names $(grep -o '<p id="picked">[^<]*' "$work/instance.dom")"
  grep -q 'InstancedMesh' "$work/instance.html" || fail "no instancing in the page"
fi

# A heightfield's high corner is where its data puts it: grid 2, heights
# 0 0 0 4 (the last one at column 1, row 1: x 1, y 1), seen from the front.
printf '\002\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\200\100' \
  > "$work/hill.hf"
red_sphere_scene hill "eyep 2 -10 2
lookp 2 2 2
up 0 0 1" "heightfield red hill.hf scale 4 4 1"
if page hill; then
  any_red 1 3 5 8 || fail "the high corner is not up on the right"
  any_red 1 3 0 3 && fail "high ground on the left"
fi

# A checker is drawn as one: cells of the texture's scale, in both colours.
red_sphere_scene checker "$view" "surface green
	diffuse 0 1 0
box red -4 -1 -3 4 0 3 texture checker green scale 2 2 2"
if page checker; then
  reds=0
  greens=0
  for r in 1 2 3 4 5 6 7; do
    for c in 1 2 3 4 5 6 7; do
      p=$(pixel $r $c)
      is_red "$p" && reds=$((reds + 1))
      [ "$(green "$p")" -gt 100 ] && [ "$(red "$p")" -lt 60 ] && greens=$((greens + 1))
    done
  done
  [ $reds -ge 10 ] && [ $greens -ge 10 ] || fail "checker cells: $reds red, $greens green"
fi

# The panel's counts are the scene's.
red_sphere_scene counts "$view" "name tile list
box red 0 0 0 1 1 0.1
/* superq red 1 1 1 1 1 1 1 */
end
object tile
object tile translate 2 0 0
triangle red 0 0 0 1 0 0 0 1 0
sphere red 0.1 0 0 0
sphere red 0.1 1 0 0
poly red 0 0 0
1 0 0
1 1 0
"
if page counts; then
  for pair in sphere:2 triangle:1 poly:1 box:1 superq:1 surfaces:1 lights:1 definitions:1 \
              instances:2; do
    grep -q "<td>${pair%%:*}</td><td class=\"n\">${pair#*:}</td>" "$work/counts.dom" ||
      fail "the panel does not count ${pair%%:*} ${pair#*:}"
  done
fi

[ $failures -eq 0 ] && echo "all page checks passed"
[ $failures -eq 0 ]
