// The height rule: how raster values become heights (value * scale +
// offset, the band's own scale and offset unless the command line gives
// them), which cells count as nodata, and the height nodata cells get.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "options.h"
#include "raster_input.h"

namespace hfimport {

struct HeightRule {
  bool transform = false;  // scale or offset differ from 1 and 0
  double scale = 1;
  double offset = 0;
  bool scale_from_band = false;  // the band declared it and the command line did not replace it
  bool offset_from_band = false;
  bool scale_given = false;      // --scale
  bool offset_given = false;     // --offset
  bool band_has_nodata = false;  // the band declares a nodata value
  bool fill_known = false;       // fill_height is settled
  float fill_height = 0;
  bool fill_given = false;  // --nodata-fill
  double fill_option = 0;
};

// The rule for the band: scale and offset, and the fill height when the
// band declares a nodata value (so that a band without a valid cell is
// refused before anything is written). Throws RasterFailure.
HeightRule make_height_rule(const ImportOptions& options, const RasterSource& source);

// The line that says which scale and offset came from the band ("scale 5
// (the band's) and offset 10 (the band's) applied"), or "" when none did.
std::string scale_offset_report(const HeightRule& rule);

// Settles the fill height: --nodata-fill, or the lowest valid height (the
// highest valid value under a negative scale). Throws RasterFailure when no
// cell is valid or the height overflows single precision.
void settle_fill_height(HeightRule& rule, const RasterSource& source);

// Whether a value is a nodata cell: NaN and infinities always are, whatever
// nodata value the band declares.
inline bool is_nodata_cell(const RasterSource& source, const HeightRule& rule, double value) {
  return !std::isfinite(value) || (rule.band_has_nodata && is_nodata(source, value));
}

// Converts `count` values of output row `row` into heights. Returns how many
// cells were filled. Throws RasterFailure for a height beyond single
// precision, naming the cell.
std::int64_t convert_row(const RasterSource& source, HeightRule& rule, const double* values,
                         std::size_t count, std::int64_t row, float* heights);

}  // namespace hfimport
