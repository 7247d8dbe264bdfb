// Which of GDAL's warnings end a run, and the file name GDAL repeats.
#include "gdal_messages.h"

#include <gtest/gtest.h>

namespace hfimport {

namespace {

TEST(GdalMessages, WarningsThatMeanCellsWereLostOrMadeUp) {
  for (const char* lost :
       {"libjpeg: Premature end of JPEG file", "Corrupt JPEG data: 12 extraneous bytes",
        "TIFFFillStrip: Read error on strip 3", "File truncated", "short read of block 7",
        "Failed to read scanline 12", "IReadBlock failed: unexpected end of file"}) {
    EXPECT_TRUE(means_cells_lost(lost)) << lost;
  }
  for (const char* harmless : {"TIFFReadDirectory: Unknown field with tag 42112 (0xa480)",
                               "Ignoring the georeferencing of a rotated raster",
                               "Value 2 of NODATA_value is out of range"}) {
    EXPECT_FALSE(means_cells_lost(harmless)) << harmless;
  }
}

TEST(GdalMessages, RepeatedFileNameLeftOut) {
  EXPECT_EQ(without_file_name("a.tif", "a.tif: bad header"), "bad header");
  EXPECT_EQ(without_file_name("a.tif", "a.tif, band 1: bad"), "band 1: bad");
  EXPECT_EQ(without_file_name("a.tif", "b.tif: bad"), "b.tif: bad");
  EXPECT_EQ(without_file_name("a.tif", "a.tif: "), "a.tif: ");
}

}  // namespace

}  // namespace hfimport
