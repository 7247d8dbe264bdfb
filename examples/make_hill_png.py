#!/usr/bin/python3
"""Writes examples/hill.png: a 65 x 65 16-bit PNG height map of a hill with
a ridge, through GDAL's Python bindings (python3-gdal, system Python).
Rerun: /usr/bin/python3 examples/make_hill_png.py"""
import math
import os
import struct

from osgeo import gdal

gdal.UseExceptions()
SIZE = 65
heights = []
for y in range(SIZE):
    for x in range(SIZE):
        u, v = (x - 32) / 32.0, (y - 32) / 32.0
        hill = math.exp(-3.0 * (u * u + v * v))
        ridge = 0.25 * math.exp(-40.0 * (u + 0.5 * v - 0.3) ** 2)
        heights.append(int(round(60000 * min(1.0, hill + ridge))))

memory = gdal.GetDriverByName("MEM").Create("", SIZE, SIZE, 1, gdal.GDT_UInt16)
memory.GetRasterBand(1).WriteRaster(0, 0, SIZE, SIZE, struct.pack("<%dH" % len(heights), *heights),
                                    buf_type=gdal.GDT_UInt16)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hill.png")
gdal.GetDriverByName("PNG").CreateCopy(path, memory, options=["ZLEVEL=9"])
if os.path.exists(path + ".aux.xml"):
    os.remove(path + ".aux.xml")
