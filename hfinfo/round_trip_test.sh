#!/bin/sh
# A grid exported by hfinfo and read back by hfimport is the same .hf file:
# byte for byte through a float32 GeoTIFF and an ESRI ASCII grid; through a
# 16-bit PNG with the scale and offset that hfinfo prints (and stores as the
# band's), byte for byte for heights that 65535 steps hold exactly.
#   round_trip_test.sh HFINFO HFIMPORT ELEVMAP
set -eu
hfinfo=$1
hfimport=$2
elevmap=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "round trip: $1"
  exit 1
}

# 33 x 33 heights of every magnitude and sign, a negative zero first.
awk 'BEGIN {
  n = 33; print n
  for (y = 0; y < n; y++)
    for (x = 0; x < n; x++)
      if (x == 0 && y == 0) print "-0"
      else printf "%.9g\n", 1000 * sin(x / 5) * cos(y / 7) + x / 3 - 0.1 * y + 1e-7 * x * y
}' | "$elevmap" > "$work/a.hf"

for format in tif asc; do
  "$hfinfo" --export "$work/a.$format" "$work/a.hf" > "$work/out" || fail "export to .$format failed"
  [ ! -s "$work/out" ] || fail "export to .$format said: $(cat "$work/out")"
  "$hfimport" --quiet "$work/a.$format" > "$work/back.hf" || fail "hfimport of .$format failed"
  cmp "$work/a.hf" "$work/back.hf" || fail "the .hf file differs after .$format"
done

# Steps of 1/16 from 0 to 65535/16: the 16-bit scale is 1/16 exactly.
awk 'BEGIN {
  n = 16; print n
  for (k = 0; k < n * n; k++) printf "%.4f\n", (k == 7 ? 65535 : (k * 2749) % 65536) / 16
}' | "$elevmap" > "$work/steps.hf"
"$hfinfo" --export "$work/steps.png" "$work/steps.hf" > "$work/out" || fail "export to .png failed"
expected="$work/steps.png: heights 0 to 4095.9375 as 0 to 65535: height = value x 0.0625 + 0"
[ "$(cat "$work/out")" = "$expected" ] || fail "export to .png said: $(cat "$work/out")"
scale=$(sed 's/.* x \([^ ]*\) + \(.*\)/\1/' "$work/out")
offset=$(sed 's/.* x \([^ ]*\) + \(.*\)/\2/' "$work/out")
"$hfimport" --quiet --scale "$scale" --offset "$offset" "$work/steps.png" > "$work/back.hf" ||
  fail "hfimport of .png failed"
cmp "$work/steps.hf" "$work/back.hf" || fail "the .hf file differs after .png"
# The same scale and offset stored as the band's, beside the PNG.
"$hfimport" --quiet "$work/steps.png" > "$work/back.hf" 2> "$work/err" ||
  fail "hfimport of .png without --scale failed"
cmp "$work/steps.hf" "$work/back.hf" || fail "the .hf file differs after .png without --scale"
echo "round trip: .tif, .asc and .png give back the same bytes"
