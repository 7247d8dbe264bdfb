// Which of GDAL's warnings end a run, and the file name GDAL repeats.
#include "gdal_messages.h"

#include <cpl_error.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace hfimport {

namespace {

// Matching ignores case, so "Premature end" and "Corrupt" match their lower-case phrases, and
// "truncated" matches the stem "truncat". The harmless texts share no phrase, so they would be
// printed rather than kept.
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

// A warning raised through GDAL while the route stands: shown unless
// quiet, or kept when it means lost cells; errors are left to the calls.
TEST(GdalMessages, RoutedWarnings) {
  struct Row {
    bool quiet;
    const char* text;
    const char* shown;
    const char* kept;
  };
  const Row rows[] = {
      {false, "dem.tif: odd georeferencing", "hfimport: dem.tif: warning: odd georeferencing\n",
       ""},
      {true, "dem.tif: odd georeferencing", "", ""},
      {false, "Premature end of file", "", "Premature end of file"},
      {true, "Premature end of file", "", "Premature end of file"},
  };
  for (const Row& row : rows) {
    StreamHandle err = temporary_stream();
    // cells_lost starts empty, so a row that expects "" means nothing was kept.
    GdalMessages messages{"dem.tif", err.get(), row.quiet, {}};
    {
      GdalMessageRoute route(messages);
      // The route drops this failure, so err holds only what the warning produced.
      CPLError(CE_Warning, CPLE_AppDefined, "%s", row.text);
      CPLError(CE_Failure, CPLE_AppDefined, "an error, reported by the call that fails");
    }
    // In the first row the leading "dem.tif: " is stripped and appears once, in the hfimport
    // prefix.
    EXPECT_EQ(read_stream(err.get()), row.shown) << row.text;
    EXPECT_EQ(messages.cells_lost, row.kept) << row.text;
  }
}

TEST(GdalMessages, RepeatedFileNameLeftOut) {
  EXPECT_EQ(without_file_name("a.tif", "a.tif: bad header"), "bad header");
  EXPECT_EQ(without_file_name("a.tif", "a.tif, band 1: bad"), "band 1: bad");
  // Another file's name is not stripped.
  EXPECT_EQ(without_file_name("a.tif", "b.tif: bad"), "b.tif: bad");
  // With nothing after the prefix, the message is left as it is.
  EXPECT_EQ(without_file_name("a.tif", "a.tif: "), "a.tif: ");
}

}  // namespace

}  // namespace hfimport
