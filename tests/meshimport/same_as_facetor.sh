#!/bin/sh
# The same triangle mesh, once as OBJ (+ MTL) and once in facetor's
# multi-file OFF layout, must give the same text where the two programs'
# conventions meet:
#   meshimport --flip-normals  = facetor        (file order, normals negated)
#   meshimport --reverse       = facetor NAME r (reversed order, normals as stored)
#   meshimport --no-normals    = facetor without the .vnorm file
# The colours meet because the materials are first used in the order of the
# colour file; the numbers because every value here reads exactly.
#   same_as_facetor.sh MESHIMPORT FACETOR
set -eu
meshimport=$1
facetor=$2
mesh=$(cd "$(dirname "$0")/same_as_facetor" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$mesh/pyramid.geom" "$mesh/pyramid.ipcol" "$work/"

same() {  # label, then the two outputs
  if cmp -s "$2" "$3"; then
    echo "same text: $1"
  else
    echo "DIFFERENT: $1"
    diff "$2" "$3" | head -20
    exit 1
  fi
}

"$meshimport" --flip-normals "$mesh/pyramid.obj" > "$work/a"
"$facetor" "$mesh/pyramid" > "$work/b"
same "meshimport --flip-normals / facetor" "$work/a" "$work/b"

"$meshimport" --reverse "$mesh/pyramid.obj" > "$work/a"
"$facetor" "$mesh/pyramid" r > "$work/b"
same "meshimport --reverse / facetor NAME r" "$work/a" "$work/b"

"$meshimport" --no-normals "$mesh/pyramid.obj" > "$work/a"
"$facetor" "$work/pyramid" > "$work/b"
same "meshimport --no-normals / facetor without normal file" "$work/a" "$work/b"

# And the default of each differs exactly in the sign of the normals.
"$meshimport" "$mesh/pyramid.obj" > "$work/a"
"$facetor" "$mesh/pyramid" > "$work/b"
if cmp -s "$work/a" "$work/b"; then echo "DEFAULTS ALIKE: the normals' sign should differ"; exit 1; fi
echo "defaults differ, as they should"
