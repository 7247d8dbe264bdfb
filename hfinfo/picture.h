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

// Writes a PNG of `width` x `width` pixels to `path`: a hillshade over a
// colour ramp from the lowest to the highest height, read back after
// writing. `png` is the name messages give it. Throws InfoFailure.
void write_preview(const std::string& hf_file, std::int32_t grid_size, const std::string& png,
                   const std::string& path, std::int32_t width);

// What an export to an integer format did to the heights.
struct ExportScaling {
  bool scaled = false;  // false: written as float32, unchanged
  int top = 0;          // 255 or 65535
  double scale = 1;     // height = value * scale + offset
  double offset = 0;
  float lowest = 0;
  float highest = 0;
  bool lossy = false;        // written with --lossy
  double largest_error = 0;  // then: the largest difference read back
};

// Writes the grid to `path` with GDAL's `format` driver, or the driver
// whose extension `file` (the name messages give) has. Float32 where the
// driver takes it; else the heights scaled from lowest..highest to
// 0..65535 (or 0..255), with the scale and offset stored as the band's.
// Only the formats that keep the heights (float32, or 16-bit within half a
// step) are written, others only when `lossy`. The file is read back: a
// height that comes back otherwise is a failure, or with `lossy` the
// largest error. Throws InfoFailure.
ExportScaling export_grid(const std::string& hf_file, std::int32_t grid_size,
                          const std::string& file, const std::string& path,
                          const std::string& format, bool lossy);

// Why an export read back otherwise than the heights is refused: the first
// cell furthest off (row and column from 0), what came back, and the form
// it was written in (float32, or 16-bit or 8-bit scaled) by `driver`.
std::string read_back_problem(const std::string& driver, const ExportScaling& scaling,
                              std::int64_t row, std::int64_t column, double written, float height);

// "FILE: written with --lossy: largest error E\n".
std::string lossy_text(const std::string& file, double largest);
