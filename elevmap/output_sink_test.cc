// Byte order of the items and write failures at both points where the
// sink hands data to the stream.
#include "output_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "test_support.h"

namespace {

TEST(OutputSink, WritesLittleEndianItemsAcrossBlocks) {
  StreamHandle file = temporary_stream();
  ASSERT_TRUE(file);
  OutputSink sink = make_output_sink(file.get(), 8);  // two items per block
  put_int32(sink, 0x01020304);
  put_int32(sink, -2);
  put_float32(sink, 2.5f);
  put_float32(sink, -0.0f);
  put_float32(sink, std::nanf(""));
  flush_output(sink);
  const std::string expected(
      "\x04\x03\x02\x01"
      "\xfe\xff\xff\xff"
      "\x00\x00\x20\x40"
      "\x00\x00\x00\x80"
      "\x00\x00\xc0\x7f",
      20);
  EXPECT_EQ(read_stream(file.get()), expected);
}

TEST(OutputSink, FullBlockWriteFailureIsReported) {
  StreamHandle full = open_stream("/dev/full", "wb");
  ASSERT_TRUE(full);
  // Unbuffered, so the block goes straight to the device when written.
  std::setvbuf(full.get(), nullptr, _IONBF, 0);
  OutputSink sink = make_output_sink(full.get(), 8);
  put_int32(sink, 1);
  put_int32(sink, 2);
  try {
    put_int32(sink, 3);  // needs room: writes the full block
    FAIL() << "the failed block write went unnoticed";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, std::string("write: ") + std::strerror(ENOSPC) + "\n");
  }
}

TEST(OutputSink, FailureAtTheFinalFlushIsReported) {
  StreamHandle full = open_stream("/dev/full", "wb");
  ASSERT_TRUE(full);
  // The stream's own buffer takes the last small block without complaint;
  // only the flush reaches the device.
  OutputSink sink = make_output_sink(full.get(), 1 << 16);
  put_int32(sink, 3);
  write_block(sink);
  try {
    flush_output(sink);
    FAIL() << "the failed flush went unnoticed";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, std::string("write: ") + std::strerror(ENOSPC) + "\n");
  }
}

}  // namespace
