#!/bin/sh
# The same numbers as an ESRI ASCII grid through hfimport and as a height
# list through elevmap must give byte-identical .hf files.
#   matches_elevmap_test.sh HFIMPORT ELEVMAP
set -eu
hfimport=$1
elevmap=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Four rows of four: fractions, exponents, a negative zero, large and tiny
# magnitudes, integers.
rows='0.1 -0 2.5 -1e-3
123456.789 7 -7 3.4e38
1.17549435e-38 0.333333 65535 -2048.0625
42 0.0 1e10 -99999.5'

{
  echo "ncols 4"
  echo "nrows 4"
  echo "xllcorner 0"
  echo "yllcorner 0"
  echo "cellsize 1"
  echo "$rows"
} > "$work/grid.asc"
{
  echo 4
  echo "$rows" | tr ' ' '\n'
} > "$work/list.txt"

"$hfimport" "$work/grid.asc" > "$work/from_grid.hf"
"$elevmap" < "$work/list.txt" > "$work/from_list.hf"
if ! cmp "$work/from_grid.hf" "$work/from_list.hf"; then
  od -A d -t x1 "$work/from_grid.hf"
  od -A d -t x1 "$work/from_list.hf"
  exit 1
fi
echo "hfimport and elevmap agree on $(wc -c < "$work/from_grid.hf") bytes"
