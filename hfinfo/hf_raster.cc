/*
 * Lets GDAL read a .hf file in place: raw_raster_description writes VRT XML that maps the float32
 * little-endian heights after the file's 4-byte header as a grid_size-wide raster, and
 * open_hf_raster opens that text with only the VRT driver allowed. prepare_gdal is meant to run
 * first, registering drivers, silencing GDAL's printed errors and bounding its block cache.
 * Failures become InfoFailure with GDAL's last message trimmed by gdal_reason. band_statistics
 * reads band 1 of any dataset in strips, counting finite, NaN and infinite heights apart.
 */
#include "hf_raster.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "gdal_text.h"

void prepare_gdal(std::int32_t grid_size) {
  // Registers every driver only when none are registered, so a caller's own set is kept.
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  // Messages stay silent; gdal_reason reads the last one back instead.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  // GDAL's block cache would otherwise keep up to 5 % of the machine's
  // memory of rows already read (a whole grid of moderate size). A pass
  // from top to bottom reuses nothing but the rows of the window at hand;
  // a GDAL_CACHEMAX that the user set is left alone.
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
    // Eight rows of float32: a grid of 8193 gives 262176 bytes, below the 16 MiB floor, so the
    // cache gets 16 MiB; a negative size counts as 0.
    std::int64_t rows = 8 * 4 * static_cast<std::int64_t>(std::max(grid_size, 0));
    GDALSetCacheMax64(std::max<std::int64_t>(std::int64_t{16} << 20, rows));
  }
}

std::string gdal_reason(const std::string& file, const char* fallback) {
  std::string message = CPLGetLastErrorMsg();
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (message.empty()) return fallback;
  return gdal_text::without_file_name(file, std::move(message));
}

namespace {

std::string xml_escaped(const std::string& text) {
  // Escapes XML's special characters so that a file name cannot break the VRT markup.
  char* escaped = CPLEscapeString(text.c_str(), static_cast<int>(text.size()), CPLES_XML);
  std::string result = escaped;
  CPLFree(escaped);
  return result;
}

}  // namespace

std::string raw_raster_description(const std::string& hf_file, std::int32_t grid_size,
                                   std::int32_t rows, bool nan_is_nodata) {
  // An absolute name, so that the description does not depend on where
  // GDAL resolves a relative one.
  std::error_code ignored;
  // An error leaves an empty path, and the name is then used as given.
  std::filesystem::path path = std::filesystem::absolute(hf_file, ignored);
  if (path.empty()) path = hf_file;
  std::string grid = std::to_string(grid_size);
  // The geotransform puts the top edge at y = rows with y falling by 1 a row; LineOffset is
  // computed in 64 bits, giving 32772 for a grid of 8193.
  std::string description = "<VRTDataset rasterXSize=\"" + grid + "\" rasterYSize=\"" +
                            std::to_string(rows) + "\"><GeoTransform>0, 1, 0, " +
                            std::to_string(rows) +
                            ", 0, -1</GeoTransform>"
                            "<VRTRasterBand dataType=\"Float32\" band=\"1\" "
                            "subClass=\"VRTRawRasterBand\">"
                            "<SourceFilename relativeToVRT=\"0\">" +
                            xml_escaped(path.string()) +
                            "</SourceFilename>"
                            "<ImageOffset>4</ImageOffset>"
                            "<PixelOffset>4</PixelOffset>"
                            "<LineOffset>" +
                            std::to_string(4 * static_cast<std::int64_t>(grid_size)) +
                            "</LineOffset>"
                            "<ByteOrder>LSB</ByteOrder>";
  if (nan_is_nodata) description += "<NoDataValue>nan</NoDataValue>";
  description += "</VRTRasterBand></VRTDataset>";
  return description;
}

DatasetHandle open_hf_raster(const std::string& hf_file, std::int32_t grid_size, std::int32_t rows,
                             bool nan_is_nodata) {
  std::string description = raw_raster_description(hf_file, grid_size, rows, nan_is_nodata);
  // Only VRT may open the text, so no other driver tries to read it as a file.
  const char* const drivers[] = {"VRT", nullptr};
  CPLErrorReset();
  // GDAL_OF_VERBOSE_ERROR makes a failed open leave a message for gdal_reason.
  DatasetHandle dataset(GDALOpenEx(description.c_str(),
                                   GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                   drivers, nullptr, nullptr));
  if (!dataset) {
    throw InfoFailure{hf_file, gdal_reason(hf_file, "GDAL cannot read it as a raw raster")};
  }
  return dataset;
}

HeightStats band_statistics(GDALDatasetH dataset, const std::string& file) {
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  const int width = GDALGetRasterXSize(dataset);
  const int height = GDALGetRasterYSize(dataset);
  // About a megabyte of float32 per strip: width 8193 gives 1048576 / 32772 = 31 rows; max(width,
  // 1) avoids dividing by zero.
  const int strip_rows = std::clamp<int>((1 << 20) / (4 * std::max(width, 1)), 1, height);
  std::vector<float> values(static_cast<std::size_t>(width) * strip_rows);
  HeightStats stats;
  double sum = 0;
  for (int top = 0; top < height; top += strip_rows) {
    int rows = std::min(strip_rows, height - top);
    CPLErrorReset();
    if (GDALRasterIO(band, GF_Read, 0, top, width, rows, values.data(), width, rows, GDT_Float32, 0,
                     0) != CE_None) {
      throw InfoFailure{file, gdal_reason(file, "GDAL cannot read the heights")};
    }
    std::size_t count = static_cast<std::size_t>(width) * rows;
    for (std::size_t k = 0; k < count; ++k) {
      float value = values[k];
      if (std::isnan(value)) {
        ++stats.nan;
      } else if (std::isinf(value)) {
        ++(value > 0 ? stats.positive_infinity : stats.negative_infinity);
      } else {
        // The first finite height seeds lowest and highest, since their default of 0 may lie
        // outside the data.
        if (stats.finite == 0 || value < stats.lowest) stats.lowest = value;
        if (stats.finite == 0 || value > stats.highest) stats.highest = value;
        ++stats.finite;
        sum += value;
      }
    }
    stats.count += count;
  }
  // 0 when no height is finite; count still includes every cell.
  stats.mean = stats.finite > 0 ? sum / static_cast<double>(stats.finite) : 0;
  return stats;
}
