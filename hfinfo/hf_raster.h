// A .hf file as GDAL sees it: a raw raster description (VRT) of its
// heights, read in place, and the statistics of its band read in strips.
#pragma once

#include <gdal.h>

#include <cstdint>
#include <memory>
#include <string>

// A condition that ends the run: "hfinfo: FILE: REASON", status 1.
struct InfoFailure {
  std::string file;
  std::string reason;
};

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

// Registers GDAL's drivers unless some already are, keeps GDAL's messages
// off the error stream (the last one is read back into a failure), and
// bounds GDAL's block cache to a few rows of the grid, at least 16 MiB.
void prepare_gdal(std::int32_t grid_size);

// The last GDAL error message, without a leading "FILE: " that only repeats
// the file name; `fallback` when GDAL left none.
std::string gdal_reason(const std::string& file, const char* fallback);

// The VRT of the first `rows` rows of a .hf file's grid_size-wide grid:
// float32, little-endian, 4 bytes in, rows 4·grid_size bytes apart. With
// nan_is_nodata GDAL's resampling and terrain tools leave NaN cells out.
std::string raw_raster_description(const std::string& hf_file, std::int32_t grid_size,
                                   std::int32_t rows, bool nan_is_nodata);

// Opens that description. Throws InfoFailure.
DatasetHandle open_hf_raster(const std::string& hf_file, std::int32_t grid_size, std::int32_t rows,
                             bool nan_is_nodata);

struct HeightStats {
  std::uint64_t count = 0;   // heights looked at
  std::uint64_t finite = 0;  // of which finite; lowest, highest and mean are theirs
  float lowest = 0;
  float highest = 0;
  double mean = 0;
  std::uint64_t nan = 0;
  std::uint64_t positive_infinity = 0;
  std::uint64_t negative_infinity = 0;
};

// The statistics of band 1, read a strip of about a megabyte at a time.
// Throws InfoFailure naming `file` when GDAL cannot read it.
HeightStats band_statistics(GDALDatasetH dataset, const std::string& file);
