#!/bin/sh
# Checks built Debian packages: lintian reports no error and no warning,
# and each package, unpacked into a temporary root, has its manual pages and
# runs its programs.
#   package_test.sh PACKAGE.deb...
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Each named program prints its name, version and the licence.
check_versions() {
  for name in "$@"; do
    program=$root/usr/bin/$name
    "$program" --version > "$root/version" || { echo "package: $name --version failed"; exit 1; }
    grep -q "^$name " "$root/version" && grep -q "MIT" "$root/version" ||
      { echo "package: $name --version lacks its name or the licence"; exit 1; }
  done
}

check_converters() {
  for program in facetor scenelift elevmap treelift; do
    [ -x "$root/usr/bin/$program" ] || { echo "package: missing $program"; exit 1; }
  done
  [ -f "$root/usr/share/man/man5/hf.5.gz" ] || { echo "package: missing hf.5.gz"; exit 1; }
  bin=$root/usr/bin
  "$bin/facetor" "$here/examples/octahedron" > "$root/mesh.old"
  "$bin/scenelift" "$root/mesh.old" > "$root/mesh.scene"
  grep -q '^triangle poly_surf0 ' "$root/mesh.scene"
  "$bin/elevmap" < "$here/examples/hill.txt" > "$root/hill.hf"
  [ "$(wc -c < "$root/hill.hf")" -eq 328 ]
  "$bin/treelift" "$here/examples/library" "$root/library" > "$root/library.summary" ||
    [ $? = 1 ] || { echo "package: treelift failed"; exit 1; }
  "$bin/scenelift" "$here/examples/library/rooms/hall.old" > "$root/hall.scene"
  cmp "$root/library/rooms/hall.old" "$root/hall.scene" ||
    { echo "package: treelift's hall.old differs from scenelift's"; exit 1; }
  check_versions facetor scenelift treelift  # elevmap shows its help for any argument
}

# hfinfo describes a one-height grid (grid size 1, height 1.0) and exports it.
check_importers() {
  check_versions $(ls "$root/usr/bin")
  if [ -x "$root/usr/bin/hfinfo" ]; then
    printf '\001\000\000\000\000\000\200\077' > "$root/one.hf"
    "$root/usr/bin/hfinfo" "$root/one.hf" > "$root/summary"
    grep -q '^grid: 1 x 1 (1 height)$' "$root/summary" && grep -q '^highest: 1$' "$root/summary" ||
      { echo "package: hfinfo does not describe a .hf file"; exit 1; }
    "$root/usr/bin/hfinfo" --export "$root/one.tif" "$root/one.hf"
    [ -s "$root/one.tif" ] || { echo "package: hfinfo does not export"; exit 1; }
  fi
}

for package in "$@"; do
  name=$(dpkg-deb -f "$package" Package)
  # lintian's own notes (running as root, …) go to stderr; tags to stdout.
  # It also exits non-zero on error tags, so the tags are looked at first.
  status=0
  lintian --tag-display-limit 0 "$package" > "$root/lintian" 2> "$root/lintian.err" || status=$?
  if grep -E '^(E|W):' "$root/lintian"; then
    echo "package: lintian reports errors or warnings for $(basename "$package")"
    exit 1
  fi
  [ $status = 0 ] || { cat "$root/lintian.err"; echo "package: lintian failed"; exit 1; }
  rm -rf "${root:?}"/usr
  dpkg-deb -x "$package" "$root"
  [ -f "$root/usr/share/doc/$name/copyright" ] || { echo "package: $name has no copyright file"; exit 1; }
  for program in "$root"/usr/bin/*; do
    page=usr/share/man/man1/$(basename "$program").1.gz
    [ -f "$root/$page" ] || { echo "package: $name lacks $page"; exit 1; }
  done
  case $name in
    scene-converters) check_converters ;;
    scene-importers) check_importers ;;
  esac
  echo "package: $(basename "$package") is lintian-clean, installs and runs"
done
