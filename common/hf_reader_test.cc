// The .hf reader: header against length for good, truncated, overlong,
// empty and damaged files, a grid size that claims more than any file
// holds, byte order, and files that have no length to compare.
#include "hf_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using hf_format::HfFit;

// Low byte first, built with shifts, so the bytes match the file format on any host.
std::string le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(value >> (8 * k) & 0xff);
  return bytes;
}

// A .hf file: the grid size, then `heights` heights k + 0.5.
std::string hf_bytes(std::int32_t grid_size, std::size_t heights) {
  // The cast keeps a negative size's two's-complement bits, so -3 is stored as FD FF FF FF and
  // decodes back to -3.
  std::string bytes = le32(static_cast<std::uint32_t>(grid_size));
  for (std::size_t k = 0; k < heights; ++k) {
    // k + 0.5 is exact in a float for every k used here, so the tests can compare heights with ==.
    float height = static_cast<float>(k) + 0.5f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &height, 4);
    bytes += le32(bits);
  }
  return bytes;
}

// Expected values for the fields of HfLayout that open_hf fills from the file's bytes.
struct LayoutCase {
  const char* name;
  std::string bytes;
  HfFit fit;
  std::int32_t grid_size;
  std::uint64_t heights_held;
  std::uint64_t stray_bytes;
  std::uint64_t heights_needed;
};

// gtest prints the case name here in place of dumping the raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HfLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The layout read from a file through open_hf, and as computed from its
// length and grid size alone.
TEST_P(HfLayoutTest, ComparesHeaderWithLength) {
  const LayoutCase& c = GetParam();
  StreamHandle stream = stream_holding(c.bytes);
  ASSERT_TRUE(stream);
  hf_format::HfReader reader = hf_format::open_hf(stream.get());
  const hf_format::HfLayout& layout = reader.layout;
  EXPECT_EQ(hf_fit(layout), c.fit);
  // For files shorter than four bytes, open_hf takes the bytes read as the length, which is again
  // the whole size.
  EXPECT_EQ(layout.file_bytes, c.bytes.size());
  EXPECT_EQ(layout.has_grid_size, c.bytes.size() >= 4);
  EXPECT_EQ(layout.grid_size, c.grid_size);
  EXPECT_EQ(layout.heights_held, c.heights_held);
  EXPECT_EQ(layout.stray_bytes, c.stray_bytes);
  EXPECT_EQ(layout.heights_needed, c.heights_needed);
}

// Traced example: "truncated_mid_height" is 4 + 32 + 2 = 38 bytes, giving (38 - 4) / 4 = 8 held, 2
// stray, 9 needed: too_short. "stray_bytes" is 23 bytes, giving 4 held, 3 stray, 4 needed:
// too_long, because stray bytes count as too long even when the height count matches.
INSTANTIATE_TEST_SUITE_P(
    Files, HfLayoutTest,
    ::testing::Values(
        LayoutCase{"good", hf_bytes(3, 9), HfFit::matches, 3, 9, 0, 9},
        LayoutCase{"one_height", hf_bytes(1, 1), HfFit::matches, 1, 1, 0, 1},
        LayoutCase{"empty_grid", hf_bytes(0, 0), HfFit::matches, 0, 0, 0, 0},
        LayoutCase{"truncated", hf_bytes(3, 8), HfFit::too_short, 3, 8, 0, 9},
        LayoutCase{"truncated_mid_height", hf_bytes(3, 8) + "ab", HfFit::too_short, 3, 8, 2, 9},
        LayoutCase{"header_only", hf_bytes(3, 0), HfFit::too_short, 3, 0, 0, 9},
        LayoutCase{"overlong", hf_bytes(2, 5), HfFit::too_long, 2, 5, 0, 4},
        LayoutCase{"stray_bytes", hf_bytes(2, 4) + "xyz", HfFit::too_long, 2, 4, 3, 4},
        LayoutCase{"heights_in_empty_grid", hf_bytes(0, 1), HfFit::too_long, 0, 1, 0, 0},
        LayoutCase{"empty_file", "", HfFit::no_grid_size, 0, 0, 0, 0},
        LayoutCase{"three_bytes", std::string("\x02\x00\x00", 3), HfFit::no_grid_size, 0, 0, 0, 0},
        LayoutCase{"negative_grid", hf_bytes(-3, 2), HfFit::negative_grid, -3, 2, 0, 0},
        LayoutCase{"lowest_grid", hf_bytes(INT32_MIN, 0), HfFit::negative_grid, INT32_MIN, 0, 0, 0},
        // 2^31 - 1 squared: counted, not allocated.
        LayoutCase{"huge_claimed_grid", hf_bytes(INT32_MAX, 2), HfFit::too_short, INT32_MAX, 2, 0,
                   4611686014132420609u}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(HfLayout, TheLargestGridsBytesFitIn64Bits) {
  // 4 + 4 (2^31 - 1)^2 = 2^64 - 2^34 + 8.
  EXPECT_EQ(hf_format::hf_file_bytes(INT32_MAX), 18446744056529682440u);
  EXPECT_EQ(hf_format::hf_file_bytes(0), 4u);
  // A negative grid size counts as side 0, so only the grid size's own 4 bytes remain.
  EXPECT_EQ(hf_format::hf_file_bytes(-5), 4u);
  // (length - 4) / 4 is exactly (2^31 - 1)^2 with no stray bytes, so the counts match without
  // overflow.
  hf_format::HfLayout layout = hf_format::hf_layout(18446744056529682440u, INT32_MAX);
  EXPECT_EQ(hf_fit(layout), HfFit::matches);
}

TEST(HfReader, DecodesLittleEndianWhateverTheHost) {
  // 02 01 00 80 has its top bit set, so the size is negative; 3F800000, C0200000 and 7F800000 are
  // the IEEE bits of 1, -2.5 and +infinity.
  const unsigned char bytes[] = {0x02, 0x01, 0x00, 0x80, 0x00, 0x00, 0x80, 0x3f,
                                 0x00, 0x00, 0x20, 0xc0, 0x00, 0x00, 0x80, 0x7f};
  EXPECT_EQ(hf_format::decode_grid_size(bytes), static_cast<std::int32_t>(0x80000102u));
  float heights[3];
  hf_format::decode_heights(bytes + 4, 3, heights);
  EXPECT_EQ(heights[0], 1.0f);
  EXPECT_EQ(heights[1], -2.5f);
  EXPECT_TRUE(std::isinf(heights[2]) && heights[2] > 0);
}

// Heights come in chunks into the caller's buffer, and a read past the
// end returns what there was: a huge claimed grid costs nothing.
TEST(HfReader, ReadsWhatTheFileHoldsAndNoMore) {
  const std::size_t held = 10000;  // more than one chunk
  StreamHandle stream = stream_holding(hf_bytes(INT32_MAX, held) + "zz");
  hf_format::HfReader reader = hf_format::open_hf(stream.get());
  // Seven spare slots let the second read ask for more heights than the file holds.
  std::vector<float> heights(held + 7);
  EXPECT_EQ(hf_format::read_heights(reader, heights.data(), 3), 3u);
  EXPECT_EQ(heights[2], 2.5f);
  // It asks for held + 4 and gets 9997 in chunks of 4096, 4096 and 1805; the two trailing "zz"
  // bytes make no whole item, so fread counts none.
  EXPECT_EQ(hf_format::read_heights(reader, heights.data() + 3, heights.size() - 3), held - 3);
  EXPECT_EQ(reader.next_height, held);
  for (std::size_t k = 0; k < held; ++k) ASSERT_EQ(heights[k], static_cast<float>(k) + 0.5f);
  // At the end of the file fread sets no error flag, so the read returns 0 instead of throwing.
  EXPECT_EQ(hf_format::read_heights(reader, heights.data(), 1), 0u);
}

// Gives the error number open_hf threw, or 0 when it returned normally.
int open_error(std::FILE* stream) {
  try {
    hf_format::open_hf(stream);
  } catch (const hf_format::ReadFailure& failure) {
    return failure.error_number;
  }
  return 0;
}

TEST(HfReader, ADirectoryOrAPipeHasNoLengthToCompare) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  StreamHandle directory = open_stream(scratch.path().c_str(), "rb");
  ASSERT_TRUE(directory);
  // open_hf tests for a directory before it tests for a regular file, so the directory gives
  // EISDIR, not ESPIPE.
  EXPECT_EQ(open_error(directory.get()), EISDIR);

  TestPipe pipe;
  StreamHandle read_end(fdopen(pipe.release_read(), "rb"));
  ASSERT_TRUE(read_end);
  // A pipe is neither a directory nor a regular file.
  EXPECT_EQ(open_error(read_end.get()), ESPIPE);
}

TEST(HfReader, AFailedReadCarriesErrno) {
  // A stream opened for writing only: fread fails with EBADF.
  ScratchDirectory scratch;
  std::string path = scratch.write("w.hf", hf_bytes(1, 1));
  // The file is regular, so open_hf gets past fstat and fails first at fread.
  StreamHandle stream = open_stream(path.c_str(), "ab");
  ASSERT_TRUE(stream);
  EXPECT_EQ(open_error(stream.get()), EBADF);
}

}  // namespace
