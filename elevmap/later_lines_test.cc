// The second core's share on its own: whatever the timing, a stretch handed
// out comes back untouched, or with its first lines (all of them, or as far
// as the helper got before it was ended) converted exactly as this thread
// converts them; and a helper with a stretch outstanding ends cleanly.
#include "later_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "usual_lines.h"

namespace {

// Usual lines, with another kind of line at `other` (no other if npos).
std::string usual_text(std::size_t lines, std::size_t other, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t k = 0; k < lines; ++k) {
    if (k == other) {
      text += "1e5\n";
      continue;
    }
    text += random() % 2 ? "-" : "";
    text += std::to_string(random() % 100000) + "." + std::to_string(random() % 10000) + "\n";
  }
  return text + std::string(8, '\0');  // readable past the end
}

TEST(LaterLines, AStretchComesBackConvertedOrUntouched) {
  const std::size_t npos = std::string::npos;
  int converted = 0;
  for (std::size_t other : {npos, std::size_t{0}, std::size_t{5}, std::size_t{20000}}) {
    std::string text = usual_text(30000, other, static_cast<unsigned>(other));
    const char* begin = text.data();
    const char* end = text.data() + text.size() - 8;
    std::vector<float> expected(1 << 16);
    std::size_t expected_count = 0;
    const char* expected_stop =
        convert_usual_text(begin, end, expected.data(), expected.size(), expected_count);
    LaterLines later;
    for (int round = 0; round < 50; ++round) {
      ASSERT_TRUE(hand_out_later_lines(later, begin, end));
      if (!take_later_lines(later)) {
        continue;  // taken back before the helper started on it
      }
      ++converted;
      ASSERT_LE(later.count, expected_count);
      // It stopped at the start of the line after the last it converted.
      const char* line = begin;
      for (std::size_t k = 0; k < later.count; ++k) {
        line = static_cast<const char*>(std::memchr(line, '\n', end - line)) + 1;
      }
      ASSERT_EQ(later.stop, later.count == expected_count ? expected_stop : line);
      for (std::size_t k = 0; k < later.count; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(later.heights[k]),
                  std::bit_cast<std::uint32_t>(expected[k]))
            << "height " << k;
      }
    }
  }
  // Not asserted: on a busy machine the helper may never get a core.
  RecordProperty("converted by the helper", converted);
}

// The helper is ended with a stretch outstanding, taken or not.
TEST(LaterLines, EndsWithAStretchOutstanding) {
  std::string text = usual_text(50000, std::string::npos, 7);
  for (int round = 0; round < 20; ++round) {
    LaterLines later;
    ASSERT_TRUE(hand_out_later_lines(later, text.data(), text.data() + text.size() - 8));
  }
}

TEST(LaterLines, NothingIsStartedUntilAStretchIsHandedOut) {
  LaterLines later;
  EXPECT_FALSE(later.helper.joinable());
  EXPECT_FALSE(later.alone);
}

}  // namespace
