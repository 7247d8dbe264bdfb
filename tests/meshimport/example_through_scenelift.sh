#!/bin/sh
# meshimport's text is accepted by scenelift: the example crate (six sides,
# two materials) becomes two surfaces and twelve triangles in the current
# syntax.
#   example_through_scenelift.sh MESHIMPORT SCENELIFT EXAMPLE.obj
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$3" > "$work/crate.old"
"$2" "$work/crate.old" > "$work/crate.scene"
surfaces=$(grep -c '^surface poly_surf[01] ' "$work/crate.scene")
triangles=$(grep -c '^triangle poly_surf[01] ' "$work/crate.scene")
[ "$surfaces" = 2 ] && [ "$triangles" = 12 ] || {
  echo "expected 2 surfaces and 12 triangles, got $surfaces and $triangles"
  exit 1
}
echo "meshimport | scenelift: $surfaces surfaces, $triangles triangles"
