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
        packed = {gdal.GDT_Float32: "f", gdal.GDT_UInt16: "H", gdal.GDT_Byte: "B", gdal.GDT_Int16: "h",
                  gdal.GDT_Float64: "d", gdal.GDT_CFloat32: "ff"}[data_type]
        if data_type == gdal.GDT_CFloat32:  # each value as its real part, imaginary part 1
            values = [part for row in rows for v in row for part in (v, 1.0)]
            band.WriteRaster(0, 0, width, height, struct.pack("<%df" % len(values), *values), buf_type=data_type)
            continue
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
    if driver in ("AAIGrid", "VRT"):
        with open(path, "w") as text:  # written as the format reads, so the numbers are exactly ours
            text.write(extra["text"])
        for source in extra.get("sources", ()):
            save(memory_raster(source["rows"], source["type"]), source["driver"], os.path.join(folder, source["name"]))
    else:
        raster = memory_raster(rows, data_type, extra.get("bands", 1), extra.get("nodata"))
        save(raster, driver, path, extra.get("options", ()))
        if "keep_bytes" in extra:  # a damaged copy: only the first part of the file
            with open(path, "rb") as whole:
                data = whole.read()
            with open(path, "wb") as cut:
                cut.write(data[:len(data) * extra["keep_bytes"] // 100])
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

    # NaN and infinite cells are nodata whatever nodata value the band
    # declares; so is a cell holding the declared value.
    nan = float("nan")
    gaps = [[1.5, nan, -3.4e38], [float("inf"), 2.0, -float("inf")], [4.0, 0.25, nan]]
    gaps_tif = {"driver": "GTiff", "name": "gaps.tif", "rows": gaps, "type": gdal.GDT_Float32, "nodata": -3.4e38}
    lowest = 0.25
    write_case("geotiff_nan_cells_other_nodata", gaps_tif, ["gaps.tif"],
               hf_bytes(3, [[lowest if (v != v or abs(v) > 3e38) else f32(v) for v in r] for r in gaps]),
               "hfimport: gaps.tif: 5 nodata cells filled with 0.25\n")
    write_case("geotiff_nan_cells_filled", gaps_tif, ["--nodata-fill", "0", "gaps.tif"],
               hf_bytes(3, [[0.0 if (v != v or abs(v) > 3e38) else f32(v) for v in r] for r in gaps]),
               "hfimport: gaps.tif: 5 nodata cells filled with 0\n")
    # Without a declared nodata value, NaN cells are filled all the same.
    nan_only = [[1.0, nan], [3.0, 2.0]]
    write_case("geotiff_nan_cells_no_nodata", dict(gaps_tif, name="nan.tif", rows=nan_only, nodata=None), ["nan.tif"],
               hf_bytes(2, [[1.0, 1.0], [3.0, 2.0]]), "hfimport: nan.tif: 1 nodata cell filled with 1\n")

    # A VRT whose band declares scale 5 and offset 10 over a byte raster:
    # the heights are the physical values; --scale replaces only the scale.
    raw = [[1, 2], [25, 0]]
    vrt_text = ('<VRTDataset rasterXSize="2" rasterYSize="2">\n'
                '  <VRTRasterBand dataType="Byte" band="1">\n'
                '    <Offset>10</Offset>\n    <Scale>5</Scale>\n'
                '    <SimpleSource>\n'
                '      <SourceFilename relativeToVRT="1">raw.pgm</SourceFilename>\n'
                '      <SourceBand>1</SourceBand>\n'
                '    </SimpleSource>\n  </VRTRasterBand>\n</VRTDataset>\n')
    vrt = {"driver": "VRT", "name": "scaled.vrt", "rows": raw, "type": None, "text": vrt_text,
           "sources": [{"driver": "PNM", "name": "raw.pgm", "rows": raw, "type": gdal.GDT_Byte}]}
    write_case("vrt_band_scale_offset", vrt, ["scaled.vrt"],
               hf_bytes(2, [[float(v * 5 + 10) for v in r] for r in raw]),
               "hfimport: scaled.vrt: scale 5 (the band's) and offset 10 (the band's) applied\n")
    write_case("vrt_scale_replaced", vrt, ["--scale", "2", "scaled.vrt"],
               hf_bytes(2, [[float(v * 2 + 10) for v in r] for r in raw]),
               "hfimport: scaled.vrt: scale 2 (--scale) and offset 10 (the band's) applied\n")
    write_case("vrt_scale_and_offset_replaced", vrt, ["--scale", "1", "--offset", "0", "scaled.vrt"],
               hf_bytes(2, [[float(v) for v in r] for r in raw]))

    # Heights beyond single precision: a scaled value, and a double value.
    write_case("overflow_after_scaling", tif, ["--scale", "1e300", "square.tif"], hf_bytes(3, [])[:4],
               "hfimport: square.tif: the height of the cell at row 0, column 0 (counted from 0 at the top "
               "left) is -1.5 * 1e+300 + 0 = -1.5e+300, beyond single precision\n", status=1)
    big = [[1.0, 2.0], [3.0, 1e300]]
    big_tif = {"driver": "GTiff", "name": "big.tif", "rows": big, "type": gdal.GDT_Float64}
    write_case("overflow_double_value", big_tif, ["big.tif"], hf_bytes(2, big[:1]),  # the rows before it stay
               "hfimport: big.tif: the height of the cell at row 1, column 1 (counted from 0 at the top "
               "left) is 1e+300, beyond single precision\n", status=1)

    # A complex band is refused with a hint.
    cplx = {"driver": "GTiff", "name": "complex.tif", "rows": [[1.0, 2.0], [3.0, 4.0]], "type": gdal.GDT_CFloat32}
    write_case("complex_band_refused", cplx, ["complex.tif"],
               stderr="hfimport: complex.tif: band 1 holds complex values (CFloat32); make a raster of the "
                      "part that is the height first, e.g. the real part with gdal_translate -ot Float32 (or "
                      "a VRT with the pixel function \"real\" or \"mod\" for the magnitude) and import that\n",
               status=1)

    # A JPEG cut after 60 % of its bytes: libjpeg's warning is an error
    # and the run ends with it; nothing of the image is made up.
    noise = [[(x * 97 + y * 57 + (x * y) % 13) % 256 for x in range(64)] for y in range(64)]
    jpeg = {"driver": "JPEG", "name": "cut.jpg", "rows": noise, "type": gdal.GDT_Byte, "keep_bytes": 60}
    write_case("jpeg_truncated", jpeg, ["cut.jpg"], hf_bytes(64, [])[:4],
               "hfimport: cut.jpg: band 1: IReadBlock failed at X offset 0, Y offset 32: libjpeg: Premature "
               "end of JPEG file\n", status=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
