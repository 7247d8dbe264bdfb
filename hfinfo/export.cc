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

// Lowers each byte through unsigned char, because std::tolower is undefined for the negative
// values that bytes above 127 give as a plain char.
std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Case-insensitive search for `word` among the space-separated entries of a GDAL metadata list; a
// null list, meaning the driver declares nothing, matches nothing. Example: "tif tiff" with word
// "TIFF" fails on "tif", then matches "tiff".
bool has_word(const char* list, std::string_view word) {
  if (list == nullptr) return false;
  std::string_view rest = list;
  while (!rest.empty()) {
    // find gives npos when no space is left; clamping it to the size takes the last entry whole.
    std::size_t end = std::min(rest.find(' '), rest.size());
    if (lower_case(std::string(rest.substr(0, end))) == lower_case(std::string(word))) return true;
    // Skips the entry and its space; the clamp empties `rest` after the last entry, which ends the
    // loop.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

// A driver counts only when it declares raster support and at least one of Create and CreateCopy.
bool writes_rasters(GDALDriverH driver) {
  return GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr) != nullptr &&
         (GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr) != nullptr ||
          GDALGetMetadataItem(driver, GDAL_DCAP_CREATECOPY, nullptr) != nullptr);
}

// The driver named by `format`, or the first that writes rasters with the
// file's extension (GDAL registers GeoTIFF before its other .tif writers).
GDALDriverH choose_driver(const std::string& file, const std::string& format) {
  // An explicit --format is used or refused as it stands, with no fall-back to the extension.
  if (!format.empty()) {
    GDALDriverH driver = GDALGetDriverByName(format.c_str());
    if (driver == nullptr || !writes_rasters(driver)) {
      throw InfoFailure{file, "GDAL has no driver named " + format + " that writes rasters"};
    }
    return driver;
  }
  // The text after the last dot, without the dot: "tif" for "out.tif".
  std::string extension = CPLGetExtension(file.c_str());
  if (extension.empty()) {
    throw InfoFailure{file, "no extension to choose the format by; give --format DRIVER"};
  }
  // Drivers are tried in registration order and the first match wins, so that order decides
  // between drivers sharing an extension.
  for (int k = 0; k < GDALGetDriverCount(); ++k) {
    GDALDriverH driver = GDALGetDriver(k);
    if (!writes_rasters(driver)) continue;
    // Both the list of extensions and the single extension are checked, since a driver may declare
    // only one of them.
    if (has_word(GDALGetMetadataItem(driver, GDAL_DMD_EXTENSIONS, nullptr), extension) ||
        has_word(GDALGetMetadataItem(driver, GDAL_DMD_EXTENSION, nullptr), extension)) {
      return driver;
    }
  }
  throw InfoFailure{file, "GDAL writes no raster format with the extension ." + extension +
                              "; give --format DRIVER"};
}

// Runs GDALTranslate with "-of DRIVER" followed by `extra`, writing `source` to `path`, and throws
// InfoFailure when GDAL fails or reports an error while writing or closing.
void translate(GDALDatasetH source, const std::string& file, const std::string& path,
               GDALDriverH driver, const std::vector<std::string>& extra) {
  CPLStringList args;
  args.AddString("-of");
  args.AddString(GDALGetDriverShortName(driver));
  for (const std::string& arg : extra) args.AddString(arg.c_str());
  GDALTranslateOptions* options = GDALTranslateOptionsNew(args.List(), nullptr);
  if (options == nullptr) throw InfoFailure{file, gdal_reason(file, "GDAL refuses the options")};
  // Clears the last error so that the checks below see only errors raised by this translation.
  CPLErrorReset();
  DatasetHandle written(GDALTranslate(path.c_str(), source, options, nullptr));
  GDALTranslateOptionsFree(options);
  // A dataset can come back even though an error of CE_Failure or worse was recorded, so both are
  // checked.
  bool failed = !written || CPLGetLastErrorType() >= CE_Failure;
  written.reset();  // closing writes what is left
  // Checked again, because a write that fails only when the dataset is flushed on close is
  // reported only then.
  failed = failed || CPLGetLastErrorType() >= CE_Failure;
  if (failed) throw InfoFailure{file, gdal_reason(path, "GDAL cannot write it")};
}

// Lowest..highest mapped onto 0..65535 (or 0..255) for a format without
// float32, the scale and offset stored as the band's.
ExportScaling scaled_export(GDALDatasetH source, const std::string& hf_file,
                            const std::string& file, const std::string& path, GDALDriverH driver,
                            const char* types) {
  // UInt16 is preferred when the driver lists both UInt16 and Byte.
  const bool sixteen = has_word(types, "UInt16");
  if (!sixteen && !has_word(types, "Byte")) {
    throw InfoFailure{file, std::string(GDALGetDriverShortName(driver)) +
                                " writes neither float32, 16-bit nor 8-bit rasters"};
  }
  HeightStats stats = band_statistics(source, hf_file);
  std::uint64_t non_finite = stats.count - stats.finite;
  // NaN or infinity has no place on a linear map from lowest..highest, so any such height refuses
  // the scaled export.
  if (non_finite > 0) {
    throw InfoFailure{file, std::to_string(non_finite) +
                                (non_finite == 1 ? " height is" : " heights are") +
                                " not finite and cannot be scaled to integers; "
                                "export to a float32 format such as GeoTIFF (.tif)"};
  }
  ExportScaling scaling;
  scaling.scaled = true;
  scaling.top = sixteen ? 65535 : 255;
  scaling.lowest = stats.lowest;
  scaling.highest = stats.highest;
  // Computed in double so that a float difference near the float range cannot overflow. Example,
  // 8-bit: lowest 100, highest 355 give scale 255/255 = 1 and offset 100, so stored 0 reads back
  // as 100 and 255 as 355.
  double range = double{stats.highest} - stats.lowest;
  scaling.offset = stats.lowest;
  // A grid of one height gets scale 1, so its stored 0 reads back as the offset, which is that
  // height.
  scaling.scale = range > 0 ? range / scaling.top : 1;
  // GDAL maps lowest..high linearly onto 0..top and rounds to the nearest
  // integer. A grid of one height maps to 0 (high only has to differ).
  double high = range > 0 ? double{stats.highest}
                          : stats.lowest + std::max(1.0, std::abs(double{stats.lowest}));
  // -scale maps lowest..high onto 0..top, and -a_scale and -a_offset store the inverse in the
  // band, the same value·scale + offset that read_back applies.
  translate(source, file, path, driver,
            {"-ot", sixteen ? "UInt16" : "Byte", "-scale", double_text(stats.lowest),
             double_text(high), "0", std::to_string(scaling.top), "-a_scale",
             double_text(scaling.scale), "-a_offset", double_text(scaling.offset)});
  return scaling;
}

// The formats that hold the heights as they are (float32), or 16-bit with
// the scale and offset that are printed and stored (half a step at most).
struct KeptFormat {
  // The GDAL short name that keeps_heights compares with.
  const char* driver;
  // The text that kept_format_list shows to the user.
  const char* words;
};
constexpr KeptFormat kKeptFormats[] = {{"GTiff", "GTiff (.tif)"},
                                       {"AAIGrid", "AAIGrid (.asc)"},
                                       {"ENVI", "ENVI"},
                                       {"EHdr", "EHdr (.bil)"},
                                       {"PNG", "PNG (.png, 16-bit, scaled)"},
                                       {"PNM", "PNM (.pgm, 16-bit, scaled)"}};

// An exact, case-sensitive match of the driver's short name against kKeptFormats; only these
// drivers are used without --lossy.
bool keeps_heights(GDALDriverH driver) {
  std::string_view name = GDALGetDriverShortName(driver);
  for (const KeptFormat& kept : kKeptFormats) {
    if (name == kept.driver) return true;
  }
  return false;
}

// The table's descriptions joined by ", ", for the refusal message in export_grid.
std::string kept_format_list() {
  std::string list;
  for (const KeptFormat& kept : kKeptFormats)
    list += (list.empty() ? "" : ", ") + std::string(kept.words);
  return list;
}

struct Difference {
  // Only strictly larger differences replace the one held, so the first cell reaching the largest
  // is kept.
  double largest = 0;  // infinite where a non-finite height came back otherwise
  // -1 until a cell is recorded; row and column count from 0, and read_back_problem adds 1.
  std::int64_t row = -1;
  std::int64_t column = -1;
  // The value as read back, before scale and offset are applied.
  double written = 0;
  float height = 0;
};

// How far the heights that `path` gives back (through `scaling`) are from
// the .hf file's. Throws InfoFailure when it cannot be read back whole.
Difference read_back(const std::string& hf_file, std::int32_t grid_size, const std::string& path,
                     const std::string& named, const ExportScaling& scaling) {
  // Opened with nan_is_nodata false, so NaN cells are compared as values rather than skipped.
  DatasetHandle source = open_hf_raster(hf_file, grid_size, grid_size, false);
  CPLErrorReset();
  // Opened as any raster GDAL can read; it must have the grid's size and at least one band,
  // otherwise the export is refused.
  DatasetHandle written(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!written || GDALGetRasterXSize(written.get()) != grid_size ||
      GDALGetRasterYSize(written.get()) != grid_size || GDALGetRasterCount(written.get()) < 1) {
    throw InfoFailure{named, "cannot be read back whole after writing (" +
                                 gdal_reason(path, "GDAL cannot open it") + "); nothing written"};
  }
  // About a megabyte of doubles per strip: a grid of 8193 gives 1048576 / 65544 = 15 rows; a grid
  // of 64 gives 2048, clamped to 64.
  const int strip_rows = std::clamp<int>((1 << 20) / (8 * grid_size), 1, grid_size);
  std::vector<float> heights(static_cast<std::size_t>(grid_size) * strip_rows);
  std::vector<double> values(heights.size());
  Difference difference;
  for (int top = 0; top < grid_size; top += strip_rows) {
    int rows = std::min(strip_rows, grid_size - top);
    // Both bands are read over the same window, so index k is the same cell in both buffers.
    if (GDALRasterIO(GDALGetRasterBand(source.get(), 1), GF_Read, 0, top, grid_size, rows,
                     heights.data(), grid_size, rows, GDT_Float32, 0, 0) != CE_None) {
      throw InfoFailure{hf_file, gdal_reason(hf_file, "GDAL cannot read the heights")};
    }
    CPLErrorReset();
    if (GDALRasterIO(GDALGetRasterBand(written.get(), 1), GF_Read, 0, top, grid_size, rows,
                     values.data(), grid_size, rows, GDT_Float64, 0, 0) != CE_None) {
      throw InfoFailure{named, "cannot be read back whole after writing (" +
                                   gdal_reason(path, "GDAL cannot read it") + "); nothing written"};
    }
    std::size_t count = static_cast<std::size_t>(grid_size) * rows;
    for (std::size_t k = 0; k < count; ++k) {
      // A scaled export is turned back into heights with the stored scale and offset before
      // comparing.
      double value = scaling.scaled ? values[k] * scaling.scale + scaling.offset : values[k];
      double height = heights[k];
      double off = 0;
      // NaN matches only NaN; NaN on one side only counts as an infinite difference.
      if (std::isnan(height) || std::isnan(value)) {
        off = std::isnan(height) && std::isnan(value) ? 0 : HUGE_VAL;
      } else if (value != height) {
        // An infinity that does not match exactly is an infinite difference, where subtracting
        // would give infinity or NaN.
        off = std::isinf(height) || std::isinf(value) ? HUGE_VAL : std::abs(value - height);
      }
      if (off > difference.largest || (std::isnan(off) && difference.row < 0)) {
        difference = {off, top + static_cast<std::int64_t>(k / grid_size),
                      static_cast<std::int64_t>(k % grid_size), values[k], heights[k]};
      }
    }
  }
  return difference;
}

}  // namespace

// The line reported after a --lossy export; an infinite largest error stands for a non-finite
// height that came back otherwise.
std::string lossy_text(const std::string& file, double largest) {
  return file + ": written with --lossy: largest error " +
         (std::isinf(largest) ? std::string("unbounded (a height that is not finite came back "
                                            "otherwise)")
                              : double_text(largest)) +
         "\n";
}

// Chooses the driver, refuses VRT and, without --lossy, any driver outside kKeptFormats, writes
// float32 when the driver lists Float32 or no types at all and scaled integers otherwise, then
// reads the file back and compares every cell.
ExportScaling export_grid(const std::string& hf_file, std::int32_t grid_size,
                          const std::string& file, const std::string& path,
                          const std::string& format, bool lossy) {
  GDALDriverH driver = choose_driver(file, format);
  std::string driver_name = GDALGetDriverShortName(driver);
  // A VRT would only point at the .hf file instead of holding the heights.
  if (driver_name == "VRT") {
    throw InfoFailure{
        file, "a VRT would only describe " + hf_file + "; choose a format that holds the heights"};
  }
  if (!lossy && !keeps_heights(driver)) {
    throw InfoFailure{file, driver_name + " cannot hold the heights as they are; hfinfo exports " +
                                kept_format_list() + "; --lossy writes " + driver_name +
                                " anyway and says the largest error"};
  }
  const char* types = GDALGetMetadataItem(driver, GDAL_DMD_CREATIONDATATYPES, nullptr);
  ExportScaling scaling;
  {
    // The block closes the .hf dataset before read_back opens its own.
    DatasetHandle source = open_hf_raster(hf_file, grid_size, grid_size, false);
    if (types == nullptr || has_word(types, "Float32")) {
      std::vector<std::string> extra = {"-ot", "Float32"};
      // BIGTIFF=IF_SAFER lets GDAL write a BigTIFF when the output might pass the classic TIFF
      // size limit.
      if (driver_name == "GTiff") extra.insert(extra.end(), {"-co", "BIGTIFF=IF_SAFER"});
      translate(source.get(), file, path, driver, extra);
    } else {
      scaling = scaled_export(source.get(), hf_file, file, path, driver, types);
    }
  }
  // Read back with --lossy too, since that mode reports the largest error.
  Difference difference = read_back(hf_file, grid_size, path, file, scaling);
  if (lossy) {
    scaling.lossy = true;
    scaling.largest_error = difference.largest;
    return scaling;
  }
  // Half a step, and what GDAL's scaling in single precision adds: a value
  // near the top of 0..65535 is rounded to a float32 (1/256 apart) before
  // it is rounded to the step, so a height just below a half step can go up.
  double allowed = scaling.scaled ? scaling.scale * (0.5 + scaling.top * 0x1p-21) : 0;
  if (difference.largest > allowed) {
    throw InfoFailure{file,
                      read_back_problem(driver_name, scaling, difference.row, difference.column,
                                        difference.written, difference.height)};
  }
  return scaling;
}

// Builds the refusal text for a cell that came back otherwise, with row and column counted from 1.
std::string read_back_problem(const std::string& driver, const ExportScaling& scaling,
                              std::int64_t row, std::int64_t column, double written, float height) {
  std::string text = "reads back otherwise than the heights: row " + std::to_string(row + 1) +
                     " column " + std::to_string(column + 1) + " gives " + double_text(written);
  if (scaling.scaled) {
    // Shows the height the stored value maps back to, beside the height it should be.
    text += " (height " + double_text(written * scaling.scale + scaling.offset) + ") for " +
            float_text(height) + " as " + (scaling.top == 65535 ? "16-bit " : "8-bit ") + driver +
            " scaled by " + double_text(scaling.scale) + ", more than half a step off";
  } else {
    text += " for " + float_text(height) + " as float32 " + driver;
  }
  // A GeoTIFF of float32 holds every height of a .hf file, infinities and
  // NaN included: the way out, unless it was the format that failed.
  if (scaling.scaled || driver != "GTiff") text += "; a float32 GeoTIFF keeps every height";
  return text + "; nothing written";
}
