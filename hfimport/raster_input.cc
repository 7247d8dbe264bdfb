#include "raster_input.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "library_text.h"
#include "network_guard.h"
#include "path_guard.h"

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

// One row of the band's blocks (of every band, where the bands are
// interleaved by pixel): what a top-to-bottom pass needs at once.
std::int64_t block_row_bytes(const RasterSource& source) {
  std::int64_t bands = 1;
  const char* interleave =
      GDALGetMetadataItem(source.dataset.get(), "INTERLEAVE", "IMAGE_STRUCTURE");
  if (interleave != nullptr && std::string(interleave) == "PIXEL") {
    bands = GDALGetRasterCount(source.dataset.get());
  }
  return static_cast<std::int64_t>(source.width) * std::max(source.block_height, 1) *
         GDALGetDataTypeSizeBytes(GDALGetRasterDataType(source.band)) * bands;
}

// GDAL's block cache would otherwise keep up to 5 % of the machine's memory
// of blocks already converted. One row of blocks is all that a
// top-to-bottom pass reuses (16 MiB where a row is smaller). A
// GDAL_CACHEMAX that the user set is left alone.
void bound_block_cache(const RasterSource& source) {
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) != nullptr) {
    return;
  }
  GDALSetCacheMax64(std::max<std::int64_t>(std::int64_t{16} << 20, block_row_bytes(source)));
}

// What one run may take: half the machine's memory, or the address space
// the process is allowed when that is less.
std::int64_t memory_budget() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  std::int64_t budget = std::numeric_limits<std::int64_t>::max();
  if (pages > 0 && page_size > 0) budget = static_cast<std::int64_t>(pages) * page_size / 2;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    budget = std::min<std::int64_t>(budget, static_cast<std::int64_t>(limit.rlim_cur));
  }
  return budget;
}

std::string mebibytes(double bytes) {
  return std::to_string(static_cast<long long>(std::ceil(bytes / (1 << 20)))) + " MiB";
}

// GDAL's own words for memory it could not get.
bool out_of_memory(const std::string& reason) {
  return mentions_any(reason, {"out of memory", "cannot allocate"});
}

// "one row of the raster's W x H blocks", as the memory messages name it.
std::string block_row_words(const RasterSource& source) {
  return "one row of the raster's " + std::to_string(source.block_width) + " x " +
         std::to_string(source.block_height) + " blocks";
}

// The band's type, refused when it is complex: which part is the height is
// the user's choice.
void check_band_type(const RasterSource& source, int band) {
  GDALDataType type = GDALGetRasterDataType(source.band);
  if (GDALDataTypeIsComplex(type)) {
    throw RasterFailure{"band " + std::to_string(band) + " holds complex values (" +
                        GDALGetDataTypeName(type) +
                        "); make a raster of the part that is the height first, e.g. the real "
                        "part with gdal_translate -ot Float32 (or a VRT with the pixel function "
                        "\"real\" or \"mod\" for the magnitude) and import that"};
  }
}

}  // namespace

void prepare_gdal() {
  if (GDALGetDriverCount() == 0) {
    GDALAllRegister();
  }
  CPLSetErrorHandler(CPLQuietErrorHandler);
  report_damage_as_errors();
}

std::string gdal_reason(const std::string& file, const char* fallback) {
  std::string message = CPLGetLastErrorMsg();
  if (message.empty()) {
    return fallback;
  }
  return without_file_name(file, std::move(message));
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

// The filter's reach on each side of a cell, in output cells: GDAL widens
// it by the reduction when it reduces, so that cubic takes in five times
// the raster rows behind an output row, bilinear three times.
int kernel_radius(GDALRIOResampleAlg resampling) {
  switch (resampling) {
    case GRIORA_Bilinear: return 1;
    case GRIORA_Cubic:
    case GRIORA_CubicSpline:
    case GRIORA_Lanczos: return resampling == GRIORA_Lanczos ? 3 : 2;
    default: return 0;
  }
}

// What GDAL holds at once to resample `rows` output rows from `height`
// raster rows `width` wide: the raster rows under them and under the
// filter's reach, a double and a mask byte a cell.
double window_bytes(double width, double height, double grid_size, GDALRIOResampleAlg resampling,
                    double rows) {
  double reduction = std::max(1.0, height / grid_size);
  double raster_rows = rows * height / grid_size + 2 * kernel_radius(resampling) * reduction + 2;
  return std::min(raster_rows, height + 2) * width * (sizeof(double) + 1);
}

double window_bytes(const RasterSource& source, double rows) {
  return window_bytes(source.width, source.height, source.grid_size, source.resampling, rows);
}

// Refuses, before GDAL tries, a read that cannot fit: one row of blocks in
// the cache, and (resampling other than nearest) with it the window of the
// raster that GDAL takes in at once for one output row, filter included.
// The refusal names the smallest --size that fits.
void check_memory(const RasterSource& source) {
  std::int64_t budget = memory_budget();
  const double blocks = static_cast<double>(block_row_bytes(source));
  if (blocks > static_cast<double>(budget)) {
    throw RasterFailure{block_row_words(source) + " needs " + mebibytes(blocks) +
                        ", more memory than there is for it"};
  }
  if (!source.resampled || source.resampling == GRIORA_NearestNeighbour) return;
  double window = window_bytes(source, 1);
  if (blocks + window <= static_cast<double>(budget)) return;
  double rows_under = window / (static_cast<double>(source.width) * (sizeof(double) + 1));
  std::string fits = "--resample nearest";
  // The smallest grid whose window fits beside the blocks, if any does.
  std::int64_t low = source.grid_size + 1;
  std::int64_t high = std::max<std::int64_t>(source.height, low);
  auto fits_at = [&](std::int64_t size) {
    return blocks + window_bytes(source.width, source.height, static_cast<double>(size),
                                 source.resampling, 1) <=
           static_cast<double>(budget);
  };
  if (fits_at(high)) {
    while (low < high) {
      std::int64_t middle = low + (high - low) / 2;
      if (fits_at(middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    fits = "--size " + std::to_string(high) + " or larger, or " + fits;
  }
  throw RasterFailure{
      "--size " + std::to_string(source.grid_size) + " resamples " + std::to_string(source.width) +
      " x " + std::to_string(static_cast<long long>(std::ceil(rows_under))) +
      " raster cells (filter included) into each output row, " + mebibytes(window + blocks) +
      " at once with the blocks, more memory than there is for it; " + fits + " fits"};
}

// A network path on the command line is read only with --allow-network;
// one that the raster names itself never is.
void check_network(const ImportOptions& options) {
  bool network = is_network_path(options.raster);
  if (network && !options.allow_network) {
    throw RasterFailure{"a network path; give --allow-network to read it"};
  }
  guard_network(network ? options.raster : std::string());
}

// The texts of a VRT's <SourceFilename> elements, as written.
std::vector<std::string> vrt_sources(GDALDatasetH dataset) {
  std::vector<std::string> sources;
  char** xml = GDALGetMetadata(dataset, "xml:VRT");
  if (xml == nullptr || xml[0] == nullptr) return sources;
  std::string text = xml[0];
  const std::string open = "<SourceFilename";
  const std::string close = "</SourceFilename>";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    std::size_t start = text.find('>', at);
    std::size_t end = text.find(close, at);
    if (start == std::string::npos || end == std::string::npos || end < start) break;
    char* plain =
        CPLUnescapeString(text.substr(start + 1, end - start - 1).c_str(), nullptr, CPLES_XML);
    sources.emplace_back(plain);
    CPLFree(plain);
  }
  return sources;
}

// A VRT's sources, before any is opened: none from a server; none at all
// when the VRT itself was fetched.
void check_sources(const RasterSource& source, const ImportOptions& options) {
  const char* driver = GDALGetDriverShortName(GDALGetDatasetDriver(source.dataset.get()));
  if (driver == nullptr || std::string(driver) != "VRT") return;
  bool fetched = options.allow_network && is_network_path(options.raster);
  for (const std::string& named : vrt_sources(source.dataset.get())) {
    std::string refusal = source_refusal(named, fetched);
    if (!refusal.empty()) throw RasterFailure{refusal};
  }
}

// A file of several variables (netCDF, HDF) is no raster itself: each
// variable is one, named in GDAL's form (NETCDF:"FILE":VAR). Throws
// RasterFailure listing them.
void check_subdatasets(GDALDatasetH dataset) {
  char** items = GDALGetMetadata(dataset, "SUBDATASETS");
  std::string list;
  int count = 0;
  for (int k = 1;; ++k) {
    std::string key = "SUBDATASET_" + std::to_string(k);
    const char* name = CSLFetchNameValue(items, (key + "_NAME").c_str());
    if (name == nullptr) break;
    const char* description = CSLFetchNameValue(items, (key + "_DESC").c_str());
    list += std::string("\n  ") + name;
    if (description != nullptr) list += std::string("  (") + description + ")";
    ++count;
  }
  if (count == 0) return;
  throw RasterFailure{"it holds " + std::to_string(count) +
                      (count == 1 ? " variable" : " variables") +
                      " and no band of its own; name the one to import as GDAL does:" + list};
}

RasterSource open_raster(const ImportOptions& options, GdalMessages& messages) {
  RasterSource source;
  source.name = options.raster;
  source.messages = &messages;
  check_network(options);
  struct stat status {};
  if (::stat(options.raster.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISDIR(status.st_mode)) {
    throw RasterFailure{"not a regular file"};
  }
  CPLErrorReset();
  source.dataset.reset(GDALOpenEx(options.raster.c_str(),
                                  GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                  nullptr, nullptr, nullptr));
  check_read(source);
  if (!source.dataset) {
    throw RasterFailure{gdal_reason(options.raster, "GDAL cannot open it as a raster")};
  }
  check_sources(source, options);
  int band_count = GDALGetRasterCount(source.dataset.get());
  if (band_count == 0) check_subdatasets(source.dataset.get());
  if (options.band > band_count) {
    throw RasterFailure{"there is no band " + std::to_string(options.band) + "; the raster has " +
                        std::to_string(band_count) + (band_count == 1 ? " band" : " bands")};
  }
  source.band = GDALGetRasterBand(source.dataset.get(), options.band);
  check_band_type(source, options.band);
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
  int has_scale = 0;
  int has_offset = 0;
  double scale = GDALGetRasterScale(source.band, &has_scale);
  double offset = GDALGetRasterOffset(source.band, &has_offset);
  if (has_scale && std::isfinite(scale)) source.band_scale = scale;
  if (has_offset && std::isfinite(offset)) source.band_offset = offset;
  GDALGetBlockSize(source.band, &source.block_width, &source.block_height);
  check_memory(source);
  bound_block_cache(source);
  return source;
}

void check_read(const RasterSource& source) {
  if (source.messages != nullptr && source.messages->caught != nullptr) {
    source.messages->caught->drain();
  }
  std::string refused = refused_network_path();
  if (!refused.empty()) {
    throw RasterFailure{"it names a network path (" + refused +
                        "); a raster's sources are never read from the network, only a raster "
                        "named on the command line with --allow-network"};
  }
  bool special = false;
  std::string outside = refused_local_path(&special);
  if (!outside.empty() && special) {
    throw RasterFailure{"it names " + outside + ", not a regular file; not read"};
  }
  if (!outside.empty()) {
    throw RasterFailure{"it names " + outside +
                        ", outside the raster's folder; not read (--allow-outside-paths reads "
                        "it)"};
  }
  if (source.messages != nullptr && !source.messages->cells_lost.empty()) {
    throw RasterFailure{source.messages->cells_lost};
  }
}

// The reason of a failed read; GDAL's byte count of memory it could not get
// becomes what it was for.
std::string read_failure(const RasterSource& source) {
  check_read(source);
  std::string reason = gdal_reason(source.name, "GDAL cannot read the raster");
  if (out_of_memory(reason)) {
    return "not enough memory for " + block_row_words(source) + " (" +
           mebibytes(static_cast<double>(block_row_bytes(source))) + ")" +
           (source.resampled ? " and the window resampled into each output row" : "");
  }
  return reason;
}

int rows_per_strip(const RasterSource& source) {
  // About a megabyte of output values, and when resampling also of the
  // raster's rows behind them and under the filter (GDAL reads that window
  // for one request).
  const double megabyte = 1 << 20;
  double rows = std::floor(megabyte / (static_cast<double>(source.grid_size) * sizeof(double)));
  if (source.resampled) {
    while (rows > 1 && window_bytes(source, rows) > megabyte) rows = std::floor(rows / 2);
  }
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
    throw RasterFailure{read_failure(source)};
  }
  check_read(source);
}

void read_raster_rows(const RasterSource& source, int first_row, int rows, double* values) {
  CPLErrorReset();
  CPLErr result = GDALRasterIO(source.band, GF_Read, 0, first_row, source.width, rows, values,
                               source.width, rows, GDT_Float64, 0, 0);
  if (result != CE_None) {
    throw RasterFailure{read_failure(source)};
  }
  check_read(source);
}

}  // namespace hfimport
