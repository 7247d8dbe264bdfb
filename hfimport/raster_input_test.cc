// Grid size rules and strip sizes, without opening a raster.
#include "raster_input.h"

#include <gtest/gtest.h>

#include <string>

namespace hfimport {

namespace {

std::string refusal(std::int64_t width, std::int64_t height) {
  try {
    choose_grid_size(width, height, 0);
  } catch (const RasterFailure& failure) {
    return failure.reason;
  }
  return "";
}

TEST(GridSize, SquareAtItsOwnSizeOtherwiseAsRequested) {
  EXPECT_EQ(choose_grid_size(5, 5, 0), 5);
  EXPECT_EQ(choose_grid_size(4, 2, 3), 3);
  EXPECT_EQ(choose_grid_size(8193, 8193, 100), 100);
  EXPECT_EQ(choose_grid_size(2147483647, 2147483647, 0), 2147483647);
}

TEST(GridSize, RefusedWhenNotSquareOrBeyondThirtyTwoBits) {
  EXPECT_EQ(refusal(4, 2),
            "the raster is 4 x 2, not square; give --size N to resample it to N x N");
  EXPECT_EQ(
      refusal(2147483648, 2147483648),
      "the raster is 2147483648 x 2147483648, too large for the 32-bit grid size of a .hf file");
}

TEST(Strips, AboutAMegabyteOfOutputAndOfTheWindowBehindIt) {
  RasterSource source;
  source.width = source.height = source.grid_size = 8193;
  EXPECT_EQ(rows_per_strip(source), 15);  // 8193 doubles a row
  source.grid_size = 64;
  EXPECT_EQ(rows_per_strip(source), 64);  // not resampled: 64 doubles a row
  source.resampled = true;
  EXPECT_EQ(rows_per_strip(source), 1);  // 128 raster rows behind each output row
  source.width = source.height = 16;
  EXPECT_EQ(rows_per_strip(source), 64);  // the whole grid at once
}

}  // namespace

}  // namespace hfimport
