// What hfinfo writes through GDAL: a shaded-relief preview and an export
// of the grid in another raster format. Both read the .hf file through its
// raw raster description, so neither holds the whole grid.
#pragma once

#include <cstdint>
#include <string>

#include "hf_raster.h"

// The preview's side when none is asked for: the grid's, enlarged to 256
// so that a small grid is still a picture, reduced to 1024 at most.
std::int32_t default_preview_width(std::int32_t grid_size);

// Writes a PNG of `width` x `width` pixels: a hillshade over a colour ramp
// from the lowest to the highest height. Throws InfoFailure.
void write_preview(const std::string& hf_file, std::int32_t grid_size, const std::string& png,
                   std::int32_t width);

// What an export to an integer format did to the heights.
struct ExportScaling {
  bool scaled = false;  // false: written as float32, unchanged
  int top = 0;          // 255 or 65535
  double scale = 1;     // height = value * scale + offset
  double offset = 0;
  float lowest = 0;
  float highest = 0;
};

// Writes the grid to `file` with GDAL's `format` driver, or the driver
// whose extension `file` has. Float32 where the driver takes it; else the
// heights scaled from lowest..highest to 0..65535 (or 0..255), with the
// scale and offset stored as the band's. Throws InfoFailure.
ExportScaling export_grid(const std::string& hf_file, std::int32_t grid_size,
                          const std::string& file, const std::string& format);
