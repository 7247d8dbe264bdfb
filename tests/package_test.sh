#!/bin/sh
# Installs a built package into a temporary root and runs each tool there.
#   package_test.sh PACKAGE.deb
set -e
package=$1
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
bin=$root/usr/bin
for page in man1/facetor.1 man1/scenelift.1 man1/elevmap.1 man5/hf.5; do
  [ -f "$root/usr/share/man/$page" ] || { echo "package: missing manual page $page"; exit 1; }
done
"$bin/facetor" "$here/examples/octahedron" > "$root/mesh.old"
"$bin/scenelift" "$root/mesh.old" > "$root/mesh.scene"
grep -q '^triangle poly_surf0 ' "$root/mesh.scene"
"$bin/elevmap" < "$here/examples/hill.txt" > "$root/hill.hf"
[ "$(wc -c < "$root/hill.hf")" -eq 328 ]
echo "package: $(basename "$package") installs and its three tools run"
