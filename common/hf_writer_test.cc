// The .hf writer: little-endian items across blocks, rows placed out of
// order, and write failures at both points where it hands data on.
#include "hf_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace hf_format;

TEST(HfWriter, WritesLittleEndianItemsAcrossBlocks) {
  StreamHandle file = temporary_stream();
  ASSERT_TRUE(file);
  HfWriter writer = make_hf_writer(file.get(), 8);  // two items per block
  put_grid_size(writer, 0x01020304);
  put_grid_size(writer, -2);
  put_float32(writer, 2.5f);
  put_float32(writer, -0.0f);
  put_float32(writer, std::nanf(""));
  flush(writer);
  const std::string expected(
      "\x04\x03\x02\x01"
      "\xfe\xff\xff\xff"
      "\x00\x00\x20\x40"
      "\x00\x00\x00\x80"
      "\x00\x00\xc0\x7f",
      20);
  EXPECT_EQ(read_stream(file.get()), expected);
}

TEST(HfWriter, BulkHeightsCrossBlockBoundariesWhole) {
  StreamHandle file = temporary_stream();
  ASSERT_TRUE(file);
  HfWriter writer = make_hf_writer(file.get(), 12);  // three items a block
  put_grid_size(writer, 7);
  std::vector<float> heights = {1, 2, 3, 4, 5, 6, 7, -0.0f, std::numeric_limits<float>::infinity()};
  put_heights(writer, heights.data(), 2);
  put_float32(writer, heights[2]);
  put_heights(writer, heights.data() + 3, heights.size() - 3);
  flush(writer);
  std::string bytes = read_stream(file.get());
  ASSERT_EQ(bytes.size(), 4 + 4 * heights.size());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x07\0\0\0", 4));
  std::vector<float> back(heights.size());
  std::memcpy(back.data(), bytes.data() + 4, 4 * back.size());
  EXPECT_EQ(back, heights);
  EXPECT_TRUE(std::signbit(back[7]));
}

TEST(HfWriter, BlockSizeMustHoldWholeItems) {
  StreamHandle file = temporary_stream();
  EXPECT_THROW(make_hf_writer(file.get(), 6), std::invalid_argument);
  EXPECT_THROW(make_hf_writer(file.get(), 0), std::invalid_argument);
}

// A 2 x 2 grid written bottom row first lands top row first, counted from
// where the writer started (after a prefix already in the file).
TEST(HfWriter, RowsGoWhereTheyBelong) {
  StreamHandle file = temporary_stream();
  ASSERT_TRUE(file);
  std::fputs("ab", file.get());
  HfWriter writer = make_hf_writer(file.get(), 8);
  ASSERT_TRUE(can_move(writer));
  EXPECT_EQ(row_offset(2, 1), 12);
  put_grid_size(writer, 2);
  move_to_row(writer, 2, 1);
  const float bottom[] = {3, 4};
  put_heights(writer, bottom, 2);
  move_to_row(writer, 2, 0);
  const float top[] = {1, 2};
  put_heights(writer, top, 2);
  move_to_row(writer, 2, 2);
  flush(writer);
  EXPECT_EQ(ftello(file.get()), 2 + 20);
  std::string bytes = read_stream(file.get());
  ASSERT_EQ(bytes.size(), 22u);
  float heights[4];
  std::memcpy(heights, bytes.data() + 6, sizeof heights);
  EXPECT_EQ(std::vector<float>(heights, heights + 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST(HfWriter, APipeCannotMove) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  StreamHandle stream(fdopen(ends[1], "wb"));
  HfWriter writer = make_hf_writer(stream.get());
  EXPECT_FALSE(can_move(writer));
  close(ends[0]);
}

TEST(HfWriter, FullBlockWriteFailureCarriesErrno) {
  StreamHandle full = open_stream("/dev/full", "wb");
  ASSERT_TRUE(full);
  // Unbuffered, so the block goes straight to the device when written.
  std::setvbuf(full.get(), nullptr, _IONBF, 0);
  HfWriter writer = make_hf_writer(full.get(), 8);
  put_grid_size(writer, 1);
  put_float32(writer, 2);
  try {
    put_float32(writer, 3);  // needs room: writes the full block
    FAIL() << "the failed block write went unnoticed";
  } catch (const WriteFailure& failure) {
    EXPECT_EQ(failure.error_number, ENOSPC);
  }
}

TEST(HfWriter, FailureAtTheFinalFlushCarriesErrno) {
  StreamHandle full = open_stream("/dev/full", "wb");
  ASSERT_TRUE(full);
  // The stream's own buffer takes the last small block without complaint;
  // only the flush reaches the device.
  HfWriter writer = make_hf_writer(full.get(), 1 << 16);
  put_grid_size(writer, 3);
  write_block(writer);
  try {
    flush(writer);
    FAIL() << "the failed flush went unnoticed";
  } catch (const WriteFailure& failure) {
    EXPECT_EQ(failure.error_number, ENOSPC);
  }
}

}  // namespace
