#!/bin/sh
# The programs themselves on hostile inputs and outputs, each under bounded
# processor time and memory (prlimit): a FIFO or device named, or named by
# a raster, ends at once with a message; outputs that are devices,
# read-only files or the input itself are left as they were; nothing
# appears or goes in the scratch folder but what a case says.
#   hostile_runs_test.sh HFIMPORT HFINFO
set -u
hfimport=$1
hfinfo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Bounded: 20 s of processor time, 4 GiB of address space where the build
# allows it (a sanitizer's shadow memory does not), and a hang guard far
# beyond any case's need (a blocked open uses no processor time).
limits="--cpu=20"
if prlimit --as=4294967296 "$hfinfo" --version > /dev/null 2>&1; then
  limits="$limits --as=4294967296"
fi

# check NAME WANT_STATUS WANT_ERR COMMAND...
check() {
  name=$1 want_status=$2 want_err=$3
  shift 3
  before=$(cd "$work" && ls -lA --time-style=+ | sort)
  timeout 120 prlimit $limits "$@" > "$work.out" 2> "$work.err" < /dev/null
  status=$?
  after=$(cd "$work" && ls -lA --time-style=+ | sort)
  err=$(cat "$work.err")
  rm -f "$work.out" "$work.err"
  if [ "$status" != "$want_status" ] || [ "$err" != "$want_err" ]; then
    echo "FAIL $name: status $status (want $want_status), messages: $err"
    echo "  wanted: $want_err"
    failed=1
  elif [ "$before" != "$after" ]; then
    echo "FAIL $name: the folder changed"
    echo "$before"
    echo "$after"
    failed=1
  else
    echo "ok $name"
  fi
}

printf '\002\000\000\000' > "$work/a.hf"
printf '\000\000\200\077\000\000\000\100\000\000\100\100\000\000\200\100' >> "$work/a.hf"
mkfifo "$work/fifo.hf" "$work/fifo.asc"
mkdir "$work/in"
cat > "$work/grid.asc" <<'GRID'
ncols 2
nrows 2
xllcorner 0
yllcorner 0
cellsize 1
1 2
3 4
GRID
vrt() {
  printf '<VRTDataset rasterXSize="2" rasterYSize="2"><VRTRasterBand dataType="Float32" band="1"><SimpleSource><SourceFilename>%s</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n' "$1"
}
vrt "$work/grid.asc" > "$work/in/outside.vrt"
vrt "$work/fifo.asc" > "$work/in/fifo.vrt"
vrt /dev/zero > "$work/in/device.vrt"
printf 'keep' > "$work/read_only.tif"
chmod 0444 "$work/read_only.tif"

check hfimport_fifo 1 "hfimport: $work/fifo.asc: not a regular file" \
  "$hfimport" "$work/fifo.asc"
check hfimport_source_outside 1 \
  "hfimport: $work/in/outside.vrt: it names $work/grid.asc, outside the raster's folder; not read (--allow-outside-paths reads it)" \
  "$hfimport" "$work/in/outside.vrt"
check hfimport_fifo_source 1 \
  "hfimport: $work/in/fifo.vrt: it names $work/fifo.asc, not a regular file; not read" \
  "$hfimport" --allow-outside-paths "$work/in/fifo.vrt"
check hfimport_device_source 1 \
  "hfimport: $work/in/device.vrt: it names /dev/zero, not a regular file; not read" \
  "$hfimport" --allow-outside-paths "$work/in/device.vrt"
check hfinfo_fifo 1 "hfinfo: $work/fifo.hf: not a regular file" "$hfinfo" "$work/fifo.hf"
check hfinfo_preview_into_dev_full 1 "hfinfo: /dev/full: not a regular file; nothing written" \
  "$hfinfo" --preview /dev/full "$work/a.hf"
check hfinfo_export_over_read_only 1 \
  "hfinfo: $work/read_only.tif: read-only; nothing written" \
  "$hfinfo" --export "$work/read_only.tif" "$work/a.hf"
check hfinfo_export_over_itself 1 \
  "hfinfo: /vsigzip/$work/a.hf: is the .hf file itself; nothing written" \
  "$hfinfo" --export "/vsigzip/$work/a.hf" --format GTiff "$work/a.hf"

if [ ! -c /dev/full ] || [ "$(cat "$work/read_only.tif")" != keep ]; then
  echo "FAIL: /dev/full or the read-only file changed"
  failed=1
fi
exit $failed
