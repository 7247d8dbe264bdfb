// Reading one band of a raster through GDAL, a strip of output rows at a
// time, at the raster's own size or resampled by GDAL to the grid size.
#pragma once

#include <gdal.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gdal_messages.h"
#include "options.h"

namespace hfimport {

// A condition that ends the run: "hfimport: FILE: REASON", status 1. Apart
// from hf_format::WriteFailure (hf_writer.h) because the heights converted before it
// are still written out.
struct RasterFailure {
  std::string reason;
};

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

struct RasterSource {
  std::string name;  // as named on the command line
  DatasetHandle dataset;
  GDALRasterBandH band = nullptr;  // owned by the dataset
  int width = 0;
  int height = 0;
  std::int32_t grid_size = 0;  // rows and columns written
  bool resampled = false;      // the grid differs from the raster's size
  GDALRIOResampleAlg resampling = GRIORA_Bilinear;
  bool has_nodata = false;
  double nodata = 0;
  bool nodata_is_nan = false;
  bool compare_as_float = false;  // a Float32 band: nodata compared in single precision
  double band_scale = 1;          // the band's own, 1 when it declares none
  double band_offset = 0;         // the band's own, 0 when it declares none
  int block_width = 0;
  int block_height = 0;
  GdalMessages* messages = nullptr;  // for warnings that mean cells were lost
};

// Registers GDAL's drivers unless some already are (a caller that chose its
// own set keeps it), and keeps GDAL's messages off the error stream outside
// a GdalMessageRoute.
void prepare_gdal();

// The last GDAL error message, without a leading "FILE: " or "FILE, " that
// only repeats the file name; `fallback` when GDAL left none.
std::string gdal_reason(const std::string& file, const char* fallback);

// Opens the raster and checks the band, the grid size, the memory one read
// needs and that no network path was touched on the raster's say-so.
// Throws RasterFailure.
RasterSource open_raster(const ImportOptions& options, GdalMessages& messages);

// Throws RasterFailure when the raster's size cannot be the grid of a .hf
// file: not square without a requested size, or beyond the 32-bit size.
std::int32_t choose_grid_size(std::int64_t width, std::int64_t height, std::int32_t requested);

// How many output rows one read takes: about a megabyte of values.
int rows_per_strip(const RasterSource& source);

// Reads output rows first_row .. first_row + rows - 1 (raster order, top
// first) into `values`, grid_size values a row. Throws RasterFailure.
void read_rows(const RasterSource& source, int first_row, int rows, double* values);

// Reads rows first_row .. first_row + rows - 1 of the raster at its own
// size into `values`, width values a row. Throws RasterFailure.
void read_raster_rows(const RasterSource& source, int first_row, int rows, double* values);

// Throws RasterFailure when GDAL warned that cells were lost or made up, or
// was refused a network path, since the last check.
void check_read(const RasterSource& source);

inline bool is_nodata(const RasterSource& source, double value) {
  if (source.nodata_is_nan) return value != value;
  if (source.compare_as_float)
    return static_cast<float>(value) == static_cast<float>(source.nodata);
  return value == source.nodata;
}

}  // namespace hfimport
