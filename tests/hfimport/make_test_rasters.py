#!/usr/bin/python3
"""Writes the raster golden cases of hfimport under tests/cases/hfimport/.

Each raster is made here through GDAL's Python bindings (python3-gdal) from
numbers given below, and the expected .hf bytes are computed here from the
same numbers with struct, not by running hfimport. Rerun after changing a
case:  /usr/bin/python3 tests/hfimport/make_test_rasters.py (the system Python, where
python3-gdal installs)
"""
import os
import struct
import sys

from osgeo import gdal

gdal.UseExceptions()
CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "hfimport")


def f32(value):
    """The value rounded to single precision, as hfimport stores it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def hf_bytes(size, rows):
    data = struct.pack("<i", size)
    for row in rows:
        data += struct.pack("<%df" % len(row), *row)
    return data


def memory_raster(rows, data_type, bands=1, nodata=None):
    height, width = len(rows), len(rows[0])
    raster = gdal.GetDriverByName("MEM").Create("", width, height, bands, data_type)
    for b in range(1, bands + 1):
        band = raster.GetRasterBand(b)
        packed = {gdal.GDT_Float32: "f", gdal.GDT_UInt16: "H", gdal.GDT_Byte: "B", gdal.GDT_Int16: "h"}[data_type]
        values = [v + 100 * (b - 1) if b > 1 else v for row in rows for v in row]  # keeps -0.0
        band.WriteRaster(0, 0, width, height, struct.pack("<%d%s" % (len(values), packed), *values),
                         buf_type=data_type)
        if nodata is not None:
            band.SetNoDataValue(nodata)
    return raster


def save(raster, driver, path, options=()):
    gdal.GetDriverByName(driver).CreateCopy(path, raster, options=list(options))
    for extra in (path + ".aux.xml", os.path.splitext(path)[0] + ".prj"):
        if os.path.exists(extra):
            os.remove(extra)


def write_case(name, raster_file, args, stdout=b"", stderr="", status=0):
    folder = os.path.join(CASES, name)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    driver, rows, data_type, extra = raster_file["driver"], raster_file["rows"], raster_file["type"], raster_file
    path = os.path.join(folder, raster_file["name"])
    if driver == "AAIGrid":
        with open(path, "w") as text:  # written as the format reads, so the numbers are exactly ours
            text.write(extra["text"])
    else:
        raster = memory_raster(rows, data_type, extra.get("bands", 1), extra.get("nodata"))
        save(raster, driver, path, extra.get("options", ()))
    with open(os.path.join(folder, "args"), "w") as f:
        f.write("".join(a + "\n" for a in args))
    if stdout:
        with open(os.path.join(folder, "stdout"), "wb") as f:
            f.write(stdout)
    if stderr:
        with open(os.path.join(folder, "stderr"), "w") as f:
            f.write(stderr)
    if status:
        with open(os.path.join(folder, "status"), "w") as f:
            f.write("%d\n" % status)


def ascii_grid(rows, nodata=None):
    lines = ["ncols %d" % len(rows[0]), "nrows %d" % len(rows), "xllcorner 0", "yllcorner 0", "cellsize 1"]
    if nodata is not None:
        lines.append("NODATA_value %s" % nodata)
    lines += [" ".join(str(v) for v in row) for row in rows]
    return "\n".join(lines) + "\n"


def main():
    # A square float32 GeoTIFF: written at its own size, row by row.
    square = [[-1.5, 0.0, 2.25], [1000.125, -0.0, 3.0e-5], [7.0, 8.5, -9.75]]
    tif = {"driver": "GTiff", "name": "square.tif", "rows": square, "type": gdal.GDT_Float32}
    write_case("geotiff_float32", tif, ["square.tif"], hf_bytes(3, [[f32(v) for v in r] for r in square]))
    write_case("geotiff_flip", tif, ["--flip", "square.tif"],
               hf_bytes(3, [[f32(v) for v in r] for r in reversed(square)]))
    write_case("geotiff_scale_offset", tif, ["--scale", "2", "--offset=-1", "square.tif"],
               hf_bytes(3, [[f32(v * 2 - 1) for v in r] for r in square]))

    # Two bands: the second holds each value plus 100.
    two = dict(tif, name="two_bands.tif", bands=2)
    write_case("geotiff_band_2", two, ["--band", "2", "two_bands.tif"],
               hf_bytes(3, [[f32(v + 100) for v in r] for r in square]))
    write_case("geotiff_no_band_3", two, ["--band", "3", "two_bands.tif"],
               stderr="hfimport: two_bands.tif: there is no band 3; the raster has 2 bands\n", status=1)

    # A 16-bit PNG height map, the whole 0..65535 range.
    png_rows = [[0, 1, 2, 65535], [256, 512, 1024, 2048], [4096, 8192, 16384, 32768], [65534, 3, 30000, 7]]
    png = {"driver": "PNG", "name": "heights.png", "rows": png_rows, "type": gdal.GDT_UInt16}
    write_case("png_16bit", png, ["heights.png"], hf_bytes(4, [[float(v) for v in r] for r in png_rows]))
    write_case("png_16bit_scaled", png, ["--scale", "0.5", "--offset", "-10", "heights.png"],
               hf_bytes(4, [[f32(v * 0.5 - 10) for v in r] for r in png_rows]))
    # Nearest at a size that divides evenly: 4 x 4 to 2 x 2 takes one cell of each 2 x 2 block.
    write_case("png_16bit_nearest_half", png, ["--size", "2", "--resample", "nearest", "heights.png"],
               hf_bytes(2, [[float(png_rows[y][x]) for x in (1, 3)] for y in (1, 3)]))

    # An 8-bit PGM.
    pgm_rows = [[0, 128], [255, 17]]
    pgm = {"driver": "PNM", "name": "small.pgm", "rows": pgm_rows, "type": gdal.GDT_Byte}
    write_case("pgm_8bit", pgm, ["small.pgm"], hf_bytes(2, [[float(v) for v in r] for r in pgm_rows]))

    # ESRI ASCII grids, with nodata cells.
    holes = [[5.5, -9999, 2], [-1.25, 4, -9999], [3, 3, 10]]
    asc = {"driver": "AAIGrid", "name": "holes.asc", "rows": holes, "type": None, "text": ascii_grid(holes, -9999)}
    write_case("ascii_grid_nodata_lowest", asc, ["holes.asc"],
               hf_bytes(3, [[-1.25 if v == -9999 else f32(v) for v in r] for r in holes]),
               "hfimport: holes.asc: 2 nodata cells filled with -1.25\n")
    write_case("ascii_grid_nodata_fill", asc, ["--nodata-fill", "0.5", "holes.asc"],
               hf_bytes(3, [[0.5 if v == -9999 else f32(v) for v in r] for r in holes]),
               "hfimport: holes.asc: 2 nodata cells filled with 0.5\n")
    # Resampled, the nodata cells are filled where they land: nearest at
    # twice the size repeats each cell in a 2 x 2 block.
    doubled = [[v for v in r for _ in (0, 1)] for r in holes for _ in (0, 1)]
    write_case("ascii_grid_nodata_resampled", asc, ["--size", "6", "--resample", "nearest", "holes.asc"],
               hf_bytes(6, [[-1.25 if v == -9999 else f32(v) for v in r] for r in doubled]),
               "hfimport: holes.asc: 8 nodata cells filled with -1.25\n")
    # A band without a nodata value has no cell to fill.
    write_case("geotiff_fill_without_nodata", tif, ["--nodata-fill", "5", "square.tif"],
               hf_bytes(3, [[f32(v) for v in r] for r in square]))
    # A negative scale makes the highest value the lowest height.
    write_case("ascii_grid_nodata_negative_scale", asc, ["--scale", "-1", "holes.asc"],
               hf_bytes(3, [[-10.0 if v == -9999 else f32(-v) for v in r] for r in holes]),
               "hfimport: holes.asc: 2 nodata cells filled with -10\n")
    empty = [[-9999, -9999], [-9999, -9999]]
    write_case("ascii_grid_all_nodata", dict(asc, name="empty.asc", text=ascii_grid(empty, -9999)), ["empty.asc"],
               stderr="hfimport: empty.asc: no cell holds a valid height, so there is none to fill nodata cells "
                      "with; give --nodata-fill V\n", status=1)
    write_case("ascii_grid_all_nodata_filled", dict(asc, name="empty.asc", text=ascii_grid(empty, -9999)),
               ["--nodata-fill", "-3", "empty.asc"], hf_bytes(2, [[-3.0, -3.0], [-3.0, -3.0]]),
               "hfimport: empty.asc: 4 nodata cells filled with -3\n")

    # A raster 4 wide and 2 high: refused without --size; averaged to 2 x 2
    # each output cell is the mean of two neighbours in a row.
    wide = [[1, 3, 10, 20], [-2, -4, 0.5, 1.5]]
    wide_asc = {"driver": "AAIGrid", "name": "wide.asc", "rows": wide, "type": None, "text": ascii_grid(wide)}
    write_case("non_square_needs_size", wide_asc, ["wide.asc"],
               stderr="hfimport: wide.asc: the raster is 4 x 2, not square; give --size N to resample it to "
                      "N x N\n", status=1)
    write_case("non_square_average", wide_asc, ["--size", "2", "--resample", "average", "wide.asc"],
               hf_bytes(2, [[2.0, 15.0], [-3.0, 1.0]]))
    # Nearest doubling a row: 4 x 2 to 4 x 4 repeats each row twice.
    write_case("non_square_nearest_up", wide_asc, ["--size=4", "--resample=nearest", "wide.asc"],
               hf_bytes(4, [[f32(v) for v in wide[0]]] * 2 + [[f32(v) for v in wide[1]]] * 2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
