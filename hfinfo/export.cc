// The export: GDAL's translation of the raw raster description into the
// chosen format, float32 where the format takes it.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "picture.h"
#include "summary.h"

namespace {

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool has_word(const char* list, std::string_view word) {
  if (list == nullptr) return false;
  std::string_view rest = list;
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find(' '), rest.size());
    if (lower_case(std::string(rest.substr(0, end))) == lower_case(std::string(word))) return true;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

bool writes_rasters(GDALDriverH driver) {
  return GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr) != nullptr &&
         (GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr) != nullptr ||
          GDALGetMetadataItem(driver, GDAL_DCAP_CREATECOPY, nullptr) != nullptr);
}

// The driver named by `format`, or the first that writes rasters with the
// file's extension (GDAL registers GeoTIFF before its other .tif writers).
GDALDriverH choose_driver(const std::string& file, const std::string& format) {
  if (!format.empty()) {
    GDALDriverH driver = GDALGetDriverByName(format.c_str());
    if (driver == nullptr || !writes_rasters(driver)) {
      throw InfoFailure{file, "GDAL has no driver named " + format + " that writes rasters"};
    }
    return driver;
  }
  std::string extension = CPLGetExtension(file.c_str());
  if (extension.empty()) {
    throw InfoFailure{file, "no extension to choose the format by; give --format DRIVER"};
  }
  for (int k = 0; k < GDALGetDriverCount(); ++k) {
    GDALDriverH driver = GDALGetDriver(k);
    if (!writes_rasters(driver)) continue;
    if (has_word(GDALGetMetadataItem(driver, GDAL_DMD_EXTENSIONS, nullptr), extension) ||
        has_word(GDALGetMetadataItem(driver, GDAL_DMD_EXTENSION, nullptr), extension)) {
      return driver;
    }
  }
  throw InfoFailure{file, "GDAL writes no raster format with the extension ." + extension +
                              "; give --format DRIVER"};
}

void translate(GDALDatasetH source, const std::string& file, GDALDriverH driver,
               const std::vector<std::string>& extra) {
  CPLStringList args;
  args.AddString("-of");
  args.AddString(GDALGetDriverShortName(driver));
  for (const std::string& arg : extra) args.AddString(arg.c_str());
  GDALTranslateOptions* options = GDALTranslateOptionsNew(args.List(), nullptr);
  if (options == nullptr) throw InfoFailure{file, gdal_reason(file, "GDAL refuses the options")};
  CPLErrorReset();
  DatasetHandle written(GDALTranslate(file.c_str(), source, options, nullptr));
  GDALTranslateOptionsFree(options);
  bool failed = !written || CPLGetLastErrorType() >= CE_Failure;
  written.reset();  // closing writes what is left
  failed = failed || CPLGetLastErrorType() >= CE_Failure;
  if (failed) throw InfoFailure{file, gdal_reason(file, "GDAL cannot write it")};
}

}  // namespace

ExportScaling export_grid(const std::string& hf_file, std::int32_t grid_size,
                          const std::string& file, const std::string& format) {
  GDALDriverH driver = choose_driver(file, format);
  if (std::string_view(GDALGetDriverShortName(driver)) == "VRT") {
    throw InfoFailure{
        file, "a VRT would only describe " + hf_file + "; choose a format that holds the heights"};
  }
  const char* types = GDALGetMetadataItem(driver, GDAL_DMD_CREATIONDATATYPES, nullptr);
  DatasetHandle source = open_hf_raster(hf_file, grid_size, grid_size, false);
  ExportScaling scaling;
  if (types == nullptr || has_word(types, "Float32")) {
    std::vector<std::string> extra = {"-ot", "Float32"};
    if (std::string_view(GDALGetDriverShortName(driver)) == "GTiff") {
      extra.insert(extra.end(), {"-co", "BIGTIFF=IF_SAFER"});
    }
    translate(source.get(), file, driver, extra);
    return scaling;
  }
  const bool sixteen = has_word(types, "UInt16");
  if (!sixteen && !has_word(types, "Byte")) {
    throw InfoFailure{file, std::string(GDALGetDriverShortName(driver)) +
                                " writes neither float32, 16-bit nor 8-bit rasters"};
  }
  HeightStats stats = band_statistics(source.get(), hf_file);
  std::uint64_t non_finite = stats.count - stats.finite;
  if (non_finite > 0) {
    throw InfoFailure{file, std::to_string(non_finite) +
                                (non_finite == 1 ? " height is" : " heights are") +
                                " not finite and cannot be scaled to integers; "
                                "export to a float32 format such as GeoTIFF (.tif)"};
  }
  scaling.scaled = true;
  scaling.top = sixteen ? 65535 : 255;
  scaling.lowest = stats.lowest;
  scaling.highest = stats.highest;
  double range = double{stats.highest} - stats.lowest;
  scaling.offset = stats.lowest;
  scaling.scale = range > 0 ? range / scaling.top : 1;
  // GDAL maps lowest..high linearly onto 0..top and rounds to the nearest
  // integer. A grid of one height maps to 0 (high only has to differ).
  double high = range > 0 ? double{stats.highest}
                          : stats.lowest + std::max(1.0, std::abs(double{stats.lowest}));
  translate(source.get(), file, driver,
            {"-ot", sixteen ? "UInt16" : "Byte", "-scale", double_text(stats.lowest),
             double_text(high), "0", std::to_string(scaling.top), "-a_scale",
             double_text(scaling.scale), "-a_offset", double_text(scaling.offset)});
  return scaling;
}
