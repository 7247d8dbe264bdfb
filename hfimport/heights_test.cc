// The height rule on values given here: NaN and infinities as nodata
// whatever the band declares, the band's scale and offset and the options
// that replace them, and heights beyond single precision.
#include "heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace hfimport {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the fields the rule consults are set, and no raster is read. Where nodata is declared, the
// tests give --nodata-fill, so no scan for a fill height happens.
RasterSource band(bool has_nodata, double nodata = 0, double scale = 1, double offset = 0) {
  RasterSource source;
  source.has_nodata = has_nodata;
  source.nodata = nodata;
  source.nodata_is_nan = has_nodata && std::isnan(nodata);
  source.band_scale = scale;
  source.band_offset = offset;
  return source;
}

ImportOptions fill(double height) {
  ImportOptions options;
  options.has_nodata_fill = true;
  options.nodata_fill = height;
  return options;
}

TEST(Heights, NonFiniteCellsAreNodataWhateverTheBandDeclares) {
  const double values[] = {1, std::nan(""), -3.4e38, kInf, -kInf, 2};
  for (bool declared : {false, true}) {
    // -3.4e38 is finite, so it counts as nodata only when the band declares it. That one cell is
    // the difference between the two passes.
    RasterSource source = band(declared, -3.4e38);
    HeightRule rule = make_height_rule(fill(7), source);
    float heights[6];
    std::int64_t filled = convert_row(source, rule, values, 6, 0, heights);
    // When declared, NaN, -3.4e38, +inf and -inf make 4; when not, only the three non-finite cells
    // count.
    EXPECT_EQ(filled, declared ? 4 : 3);
    EXPECT_EQ(heights[0], 1);
    EXPECT_EQ(heights[1], 7);
    EXPECT_EQ(heights[3], 7);
    EXPECT_EQ(heights[4], 7);
    EXPECT_EQ(heights[5], 2);
    EXPECT_EQ(heights[2], declared ? 7.0f : -3.4e38f);
  }
}

TEST(Heights, TheBandsScaleAndOffsetUnlessTheCommandLineReplacesThem) {
  struct Row {
    bool has_scale;
    double scale;
    bool has_offset;
    double offset;
    float expected;  // for the value 3 in a band of scale 5, offset 10
    const char* report;
  };
  // For the value 3: 3 * 5 + 10 = 25, 3 * 2 + 10 = 16, and 3 * 5 - 1 = 14. With both options at
  // identity, the value passes as 3 and nothing came from the band, so there is no report.
  const Row rows[] = {
      {false, 0, false, 0, 25, "scale 5 (the band's) and offset 10 (the band's) applied"},
      {true, 2, false, 0, 16, "scale 2 (--scale) and offset 10 (the band's) applied"},
      {false, 0, true, -1, 14, "scale 5 (the band's) and offset -1 (--offset) applied"},
      {true, 1, true, 0, 3, ""},
  };
  for (const Row& row : rows) {
    ImportOptions options;
    options.has_scale = row.has_scale;
    options.scale = row.has_scale ? row.scale : 1;
    options.has_offset = row.has_offset;
    options.offset = row.has_offset ? row.offset : 0;
    RasterSource source = band(false, 0, 5, 10);
    HeightRule rule = make_height_rule(options, source);
    const double value = 3;
    float height = 0;
    convert_row(source, rule, &value, 1, 0, &height);
    EXPECT_EQ(height, row.expected) << row.report;
    EXPECT_EQ(scale_offset_report(rule), row.report);
  }
}

std::string failure_of(const HeightRule& given, double value, std::int64_t row) {
  HeightRule rule = given;
  RasterSource source = band(false);
  // The overflowing value sits in column 2, so the reason names that column and the given row.
  const double values[] = {0, 0, value};
  float heights[3];
  try {
    convert_row(source, rule, values, 3, row, heights);
  } catch (const RasterFailure& failure) {
    return failure.reason;
  }
  // No throw means every height fitted single precision.
  return "";
}

// A band with a scale of its own and no offset: the offset is neither the
// band's nor an option's.
TEST(Heights, TheReportNamesWhereEachValueCameFrom) {
  ImportOptions options;
  // An offset of 0 from neither source reads "the default", while the same 0 given by --offset is
  // credited to the option.
  HeightRule rule = make_height_rule(options, band(false, 0, 0.01, 0));
  EXPECT_EQ(scale_offset_report(rule),
            "scale 0.01 (the band's) and offset 0 (the default) applied");
  options.has_offset = true;
  options.offset = 0;
  rule = make_height_rule(options, band(false, 0, 0.01, 0));
  EXPECT_EQ(scale_offset_report(rule), "scale 0.01 (the band's) and offset 0 (--offset) applied");
  // A band scale of 1 does not count as the band's, yet a band offset alone still produces a
  // report.
  rule = make_height_rule(ImportOptions{}, band(false, 0, 1, 7));
  EXPECT_EQ(scale_offset_report(rule), "scale 1 (the default) and offset 7 (the band's) applied");
}

TEST(Heights, BeyondSinglePrecisionIsAnErrorNamingTheCell) {
  ImportOptions scaled;
  scaled.has_scale = true;
  scaled.scale = 1e300;
  RasterSource source = band(false);
  EXPECT_EQ(failure_of(make_height_rule(scaled, source), 2, 4),
            "the height of the cell at row 4, column 2 (counted from 0 at the top left) is 2 * "
            "1e+300 + 0 = 2e+300, beyond single precision");
  // Without a scale or offset the value is cast as it is. 3.5e38 exceeds the float maximum of
  // about 3.40e38, and the reason shows no arithmetic.
  EXPECT_EQ(failure_of(make_height_rule(ImportOptions{}, source), 3.5e38, 0),
            "the height of the cell at row 0, column 2 (counted from 0 at the top left) is "
            "3.5e+38, beyond single precision");
  // 3.4e38 is below the float maximum, so it converts and no failure comes back.
  EXPECT_EQ(failure_of(make_height_rule(ImportOptions{}, source), 3.4e38, 0), "");
}

TEST(Heights, NegativeZeroStaysNegativeWithoutScaling) {
  RasterSource source = band(false);
  HeightRule rule = make_height_rule(ImportOptions{}, source);
  const double value = -0.0;
  float height = 1;
  convert_row(source, rule, &value, 1, 0, &height);
  // Through value * 1 + 0 the result would be +0, because -0.0 + 0 gives +0.
  EXPECT_TRUE(std::signbit(height));
}

}  // namespace

}  // namespace hfimport
