/*
 * Turns raster values into single-precision heights under a HeightRule. make_height_rule merges
 * the options with the band's own scale and offset. When the band declares nodata, it settles the
 * fill height at once by scanning every cell; otherwise convert_row settles it at the first
 * non-finite cell it meets. Conversion throws RasterFailure naming any cell whose height is not
 * finite as a float.
 */
#include "heights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace hfimport {

namespace {

// The shortest text that reads back as the same double.
std::string number_text(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The smallest and largest valid values of the band at its own size, read
// a strip of about a megabyte at a time. Returns false when no cell is valid.
bool valid_value_range(const RasterSource& source, const HeightRule& rule, double& lowest,
                       double& highest) {
  const std::int64_t width = source.width;
  // 2^17 doubles make a megabyte. A band 1000 wide reads 131 rows per strip, and a band wider than
  // 131072 still reads one row.
  const int rows = static_cast<int>(std::clamp<std::int64_t>((1 << 17) / width, 1, source.height));
  std::vector<double> values(static_cast<std::size_t>(width) * rows);
  bool any = false;
  for (int top = 0; top < source.height; top += rows) {
    int now = std::min(rows, source.height - top);
    read_raster_rows(source, top, now, values.data());
    for (std::size_t k = 0; k < static_cast<std::size_t>(width) * now; ++k) {
      double value = values[k];
      if (is_nodata_cell(source, rule, value)) continue;
      // The first valid value sets both bounds, so lowest and highest need no sentinel start.
      if (!any || value < lowest) lowest = value;
      if (!any || value > highest) highest = value;
      any = true;
    }
  }
  return any;
}

[[noreturn]] void overflow(std::int64_t row, std::size_t column, double value,
                           const HeightRule& rule) {
  std::string reason = "the height of the cell at row " + std::to_string(row) + ", column " +
                       std::to_string(column) + " (counted from 0 at the top left) is ";
  // The reason shows the arithmetic, such as 2 * 1e+300 + 0 = 2e+300, so the user sees which
  // factor overflowed.
  if (rule.transform) {
    reason += number_text(value) + " * " + number_text(rule.scale) + " + " +
              number_text(rule.offset) + " = " + number_text(value * rule.scale + rule.offset);
  } else {
    reason += number_text(value);
  }
  throw RasterFailure{reason + ", beyond single precision"};
}

}  // namespace

HeightRule make_height_rule(const ImportOptions& options, const RasterSource& source) {
  HeightRule rule;
  rule.scale = options.has_scale ? options.scale : source.band_scale;
  rule.offset = options.has_offset ? options.offset : source.band_offset;
  // The scale counts as the band's only when no option replaced it and the band's value differs
  // from 1; a band scale of 1 is reported as the default.
  rule.scale_from_band = !options.has_scale && source.band_scale != 1;
  rule.offset_from_band = !options.has_offset && source.band_offset != 0;
  rule.scale_given = options.has_scale;
  rule.offset_given = options.has_offset;
  rule.transform = rule.scale != 1 || rule.offset != 0;
  rule.band_has_nodata = source.has_nodata;
  rule.fill_given = options.has_nodata_fill;
  rule.fill_option = options.nodata_fill;
  if (rule.band_has_nodata) settle_fill_height(rule, source);
  return rule;
}

std::string scale_offset_report(const HeightRule& rule) {
  // When nothing came from the band there is nothing to report, even if options changed scale or
  // offset.
  if (!rule.scale_from_band && !rule.offset_from_band) return "";
  // Each value's own source: the band, the option, or neither.
  auto part = [](const char* name, double value, bool from_band, bool given, const char* option) {
    return std::string(name) + " " + number_text(value) + " (" +
           (from_band ? "the band's"
            : given   ? option
                      : "the default") +
           ")";
  };
  return part("scale", rule.scale, rule.scale_from_band, rule.scale_given, "--scale") + " and " +
         part("offset", rule.offset, rule.offset_from_band, rule.offset_given, "--offset") +
         " applied";
}

void settle_fill_height(HeightRule& rule, const RasterSource& source) {
  double height = rule.fill_option;
  if (!rule.fill_given) {
    double lowest = 0;
    double highest = 0;
    if (!valid_value_range(source, rule, lowest, highest)) {
      throw RasterFailure{
          "no cell holds a valid height, so there is none to fill nodata cells with; "
          "give --nodata-fill V"};
    }
    // A negative scale turns the highest value into the lowest height.
    double value = rule.scale < 0 ? highest : lowest;
    height = rule.transform ? value * rule.scale + rule.offset : value;
  }
  // The float is tested, not the double: a fill of 1e39 is finite as a double but becomes infinity
  // as a float.
  rule.fill_height = static_cast<float>(height);
  if (!std::isfinite(rule.fill_height)) {
    throw RasterFailure{"the height for nodata cells, " + number_text(height) +
                        ", is beyond single precision"};
  }
  rule.fill_known = true;
}

std::int64_t convert_row(const RasterSource& source, HeightRule& rule, const double* values,
                         std::size_t count, std::int64_t row, float* heights) {
  std::int64_t filled = 0;
  for (std::size_t k = 0; k < count; ++k) {
    double value = values[k];
    if (is_nodata_cell(source, rule, value)) {
      // This is reached only when make_height_rule did not settle the fill, that is, for a
      // non-finite cell in a band without declared nodata.
      if (!rule.fill_known) settle_fill_height(rule, source);
      heights[k] = rule.fill_height;
      ++filled;
      continue;
    }
    // With scale 1 and offset 0 the value is taken as it is, so that a
    // negative zero stays negative.
    float height = rule.transform ? static_cast<float>(value * rule.scale + rule.offset)
                                  : static_cast<float>(value);
    // The test comes after the float cast: 3.5e38 fits a double but not a float, while 3.4e38
    // passes.
    if (!std::isfinite(height)) overflow(row, k, value, rule);
    heights[k] = height;
  }
  return filled;
}

}  // namespace hfimport
