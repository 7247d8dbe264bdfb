#include "raster_input.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hfimport {

namespace {

GDALRIOResampleAlg gdal_resampling(Resampling resampling) {
  switch (resampling) {
    case Resampling::nearest: return GRIORA_NearestNeighbour;
    case Resampling::bilinear: return GRIORA_Bilinear;
    case Resampling::cubic: return GRIORA_Cubic;
    case Resampling::average: return GRIORA_Average;
  }
  return GRIORA_Bilinear;
}

// GDAL's block cache would otherwise keep up to 5 % of the machine's memory
// of blocks already converted. Two rows of blocks (of every band, where the
// bands are interleaved by pixel) are all that a top-to-bottom pass reuses.
// A GDAL_CACHEMAX that the user set is left alone.
void bound_block_cache(const RasterSource& source) {
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) != nullptr) {
    return;
  }
  int block_width = 0;
  int block_height = 0;
  GDALGetBlockSize(source.band, &block_width, &block_height);
  std::int64_t bands = 1;
  const char* interleave =
      GDALGetMetadataItem(source.dataset.get(), "INTERLEAVE", "IMAGE_STRUCTURE");
  if (interleave != nullptr && std::string(interleave) == "PIXEL") {
    bands = GDALGetRasterCount(source.dataset.get());
  }
  std::int64_t block_row = static_cast<std::int64_t>(source.width) * std::max(block_height, 1) *
                           GDALGetDataTypeSizeBytes(GDALGetRasterDataType(source.band)) * bands;
  GDALSetCacheMax64(std::max<std::int64_t>(std::int64_t{16} << 20, 2 * block_row));
}

}  // namespace

void prepare_gdal() {
  if (GDALGetDriverCount() == 0) {
    GDALAllRegister();
  }
  CPLSetErrorHandler(CPLQuietErrorHandler);
}

std::string gdal_reason(const std::string& file, const char* fallback) {
  std::string message = CPLGetLastErrorMsg();
  if (message.empty()) {
    return fallback;
  }
  for (const std::string& repeated_name : {file + ": ", file + ", "}) {
    if (message.size() > repeated_name.size() &&
        message.compare(0, repeated_name.size(), repeated_name) == 0) {
      message.erase(0, repeated_name.size());
      break;
    }
  }
  return message;
}

std::int32_t choose_grid_size(std::int64_t width, std::int64_t height, std::int32_t requested) {
  if (requested > 0) {
    return requested;
  }
  if (width != height) {
    throw RasterFailure{"the raster is " + std::to_string(width) + " x " + std::to_string(height) +
                        ", not square; give --size N to resample it to N x N"};
  }
  if (width > std::numeric_limits<std::int32_t>::max()) {
    throw RasterFailure{"the raster is " + std::to_string(width) + " x " + std::to_string(height) +
                        ", too large for the 32-bit grid size of a .hf file"};
  }
  return static_cast<std::int32_t>(width);
}

RasterSource open_raster(const ImportOptions& options) {
  RasterSource source;
  source.name = options.raster;
  CPLErrorReset();
  source.dataset.reset(GDALOpenEx(options.raster.c_str(),
                                  GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                  nullptr, nullptr, nullptr));
  if (!source.dataset) {
    throw RasterFailure{gdal_reason(options.raster, "GDAL cannot open it as a raster")};
  }
  int band_count = GDALGetRasterCount(source.dataset.get());
  if (options.band > band_count) {
    throw RasterFailure{"there is no band " + std::to_string(options.band) + "; the raster has " +
                        std::to_string(band_count) + (band_count == 1 ? " band" : " bands")};
  }
  source.band = GDALGetRasterBand(source.dataset.get(), options.band);
  source.width = GDALGetRasterXSize(source.dataset.get());
  source.height = GDALGetRasterYSize(source.dataset.get());
  source.grid_size = choose_grid_size(source.width, source.height, options.size);
  source.resampled = source.grid_size != source.width || source.grid_size != source.height;
  source.resampling = gdal_resampling(options.resampling);

  int has_nodata = 0;
  source.nodata = GDALGetRasterNoDataValue(source.band, &has_nodata);
  source.has_nodata = has_nodata != 0;
  source.nodata_is_nan = source.has_nodata && std::isnan(source.nodata);
  source.compare_as_float = GDALGetRasterDataType(source.band) == GDT_Float32;
  bound_block_cache(source);
  return source;
}

void valid_value_range(const RasterSource& source, double& lowest, double& highest) {
  double range[2] = {0, 0};
  CPLErrorReset();
  if (GDALComputeRasterMinMax(source.band, FALSE, range) != CE_None) {
    throw RasterFailure{
        "no cell holds a valid height, so there is none to fill nodata cells with; "
        "give --nodata-fill V"};
  }
  lowest = range[0];
  highest = range[1];
}

int rows_per_strip(const RasterSource& source) {
  // About a megabyte of output values, and when resampling also of the
  // raster's rows behind them (GDAL reads that window for one request).
  const double megabyte = 1 << 20;
  double row_bytes = static_cast<double>(source.grid_size) * sizeof(double);
  if (source.resampled) {
    double raster_rows_per_row = static_cast<double>(source.height) / source.grid_size;
    row_bytes = std::max(row_bytes, raster_rows_per_row * source.width * sizeof(double));
  }
  double rows = std::floor(megabyte / row_bytes);
  return static_cast<int>(std::clamp<double>(rows, 1, source.grid_size));
}

void read_rows(const RasterSource& source, int first_row, int rows, double* values) {
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  int window_top = first_row;
  int window_rows = rows;
  if (source.resampled) {
    // The strip's exact share of the raster, so that strip after strip
    // samples the raster as one read of the whole grid would.
    double rows_per_output_row = static_cast<double>(source.height) / source.grid_size;
    double top = first_row * rows_per_output_row;
    double bottom = std::min<double>((first_row + rows) * rows_per_output_row, source.height);
    extra.eResampleAlg = source.resampling;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = 0;
    extra.dfYOff = top;
    extra.dfXSize = source.width;
    extra.dfYSize = bottom - top;
    window_top = static_cast<int>(std::floor(top));
    window_rows = std::min(static_cast<int>(std::ceil(bottom)), source.height) - window_top;
    window_rows = std::max(window_rows, 1);
  }
  CPLErrorReset();
  CPLErr result = GDALRasterIOEx(source.band, GF_Read, 0, window_top, source.width, window_rows,
                                 values, source.grid_size, rows, GDT_Float64, 0, 0, &extra);
  if (result != CE_None) {
    throw RasterFailure{gdal_reason(source.name, "GDAL cannot read the raster")};
  }
}

}  // namespace hfimport
