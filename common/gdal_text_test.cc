// A GDAL message without the file name it repeats.
#include "gdal_text.h"

#include <gtest/gtest.h>

namespace {

// The cases follow from the strict length test and the single break: "a.tif: " alone stays whole,
// "a.tifx: " is no repeat, and "a.tif: a.tif: twice" loses only its first repeat.
TEST(GdalText, DropsOnlyALeadingRepeatOfTheFileName) {
  struct {
    const char* file;
    const char* message;
    const char* expected;
  } const cases[] = {
      {"a.tif", "a.tif: bad header", "bad header"},
      {"a.tif", "a.tif, band 1: bad", "band 1: bad"},
      {"a.tif", "b.tif: bad", "b.tif: bad"},
      {"a.tif", "a.tif: ", "a.tif: "},
      {"a.tif", "see a.tif: bad", "see a.tif: bad"},
      {"a.tif", "a.tif: a.tif: twice", "a.tif: twice"},
      {"a.tif", "a.tifx: bad", "a.tifx: bad"},
  };
  for (const auto& c : cases) {
    // Streaming the message makes a failing case name itself.
    EXPECT_EQ(gdal_text::without_file_name(c.file, c.message), c.expected) << c.message;
  }
}

}  // namespace
