// The .hf writer: little-endian items, heights spread over several blocks.
#include "hf_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hfimport_test_support.h"

namespace {

TEST(OutputSink, GridSizeAndHeightsAreLittleEndian) {
  StreamHandle file = temporary_stream();
  OutputSink output = make_output_sink(file.get());
  put_grid_size(output, 2);
  const float heights[] = {0.0f, 1.0f, 2.5f, -1.0f};
  put_heights(output, heights, 4);
  flush_output(output);
  // The expected string is 20 bytes, 4 for the grid size and 4 for each of the four heights; the
  // explicit length keeps its zero bytes, which a plain C string would end at.
  EXPECT_EQ(read_stream(file.get()), std::string("\x02\0\0\0"
                                                 "\0\0\0\0"
                                                 "\0\0\x80\x3f"
                                                 "\0\0\x20\x40"
                                                 "\0\0\x80\xbf",
                                                 20));
}

TEST(OutputSink, HeightsCrossBlockBoundariesWhole) {
  StreamHandle file = temporary_stream();
  OutputSink output = make_output_sink(file.get(), 12);  // three items a block
  put_grid_size(output, 7);
  std::vector<float> heights = {1, 2, 3, 4, 5, 6, 7, -0.0f, std::numeric_limits<float>::infinity()};
  // Splitting the heights into calls of 2 and 7, with three items a block, makes the items
  // straddle block edges.
  put_heights(output, heights.data(), 2);
  put_heights(output, heights.data() + 2, heights.size() - 2);
  flush_output(output);
  std::string bytes = read_stream(file.get());
  // 4 bytes of grid size plus 4 per height: 40 bytes for the 9 heights.
  ASSERT_EQ(bytes.size(), 4 + 4 * heights.size());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(hf_heights(bytes), heights);
  // -0.0f compares equal to 0.0f, so the vector comparison above cannot see a lost sign; signbit
  // checks that item 7 kept it.
  EXPECT_TRUE(std::signbit(hf_heights(bytes)[7]));
}

TEST(OutputSink, BlockSizeMustHoldWholeItems) {
  StreamHandle file = temporary_stream();
  // 6 is not a multiple of 4, and 0 is not positive.
  EXPECT_THROW(make_output_sink(file.get(), 6), std::invalid_argument);
  EXPECT_THROW(make_output_sink(file.get(), 0), std::invalid_argument);
}

}  // namespace
