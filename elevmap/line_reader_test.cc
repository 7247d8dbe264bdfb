// The line reader must cut its input exactly where fgets with a 4096-byte
// buffer cuts it: compared piece by piece against fgets itself.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The pieces fgets returns. Their lengths come from the file position, so
// zero bytes inside a piece are kept.
std::vector<std::string> pieces_from_fgets(const std::string& input) {
  StreamHandle stream = stream_holding(input);
  std::FILE* file = stream.get();
  std::vector<std::string> pieces;
  char buffer[4096];
  long before = std::ftell(file);
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    long after = std::ftell(file);
    pieces.emplace_back(buffer, static_cast<std::size_t>(after - before));
    before = after;
  }
  return pieces;
}

std::vector<std::string> pieces_from_reader(const std::string& input, std::size_t block_size) {
  LineReader reader = make_line_reader(input_from_text(input), block_size);
  std::vector<std::string> pieces;
  std::string_view piece;
  while (next_line_piece(reader, piece)) {
    pieces.emplace_back(piece);
  }
  return pieces;
}

std::string line_of(std::size_t length, char filler = '7') {
  return std::string(length, filler) + "\n";
}

const std::size_t kBlockSizes[] = {4096, 4097, 5000, 65536, 1 << 20};

TEST(LineReader, LongLinesSplitLikeFgets) {
  // A line of 4095 characters fills the buffer: its line feed comes back
  // alone as the next piece.
  EXPECT_EQ(pieces_from_fgets(line_of(4095)),
            (std::vector<std::string>{std::string(4095, '7'), "\n"}));
  EXPECT_EQ(pieces_from_reader(line_of(4095), 4096),
            (std::vector<std::string>{std::string(4095, '7'), "\n"}));
  EXPECT_EQ(pieces_from_reader(line_of(4094), 4096), (std::vector<std::string>{line_of(4094)}));
}

TEST(LineReader, MatchesFgetsOnEdgeInputs) {
  const std::vector<std::string> inputs = {
      "",
      "\n",
      "\n\n",
      "3",
      "3\n",
      "3\n1.5",
      std::string("1\0002\n\0\n", 7),
      "a\r\nb\r\n",
      line_of(4094) + line_of(4095) + line_of(4096) + line_of(8190) + line_of(8191),
      std::string(4095, 'x'),
      std::string(4096, 'x'),
      std::string(12288, 'x') + "\n",
      std::string(4095, '\0') + "\n",
  };
  for (const std::string& input : inputs) {
    std::vector<std::string> expected = pieces_from_fgets(input);
    for (std::size_t block_size : kBlockSizes) {
      EXPECT_EQ(pieces_from_reader(input, block_size), expected)
          << "input of " << input.size() << " bytes, block " << block_size;
    }
  }
}

TEST(LineReader, MatchesFgetsOnRandomInputs) {
  std::mt19937 random(20240601);
  const std::size_t interesting_lengths[] = {0, 1, 2, 9, 4093, 4094, 4095, 4096, 4097, 8190, 8191};
  for (int round = 0; round < 60; ++round) {
    std::string input;
    int lines = std::uniform_int_distribution<int>(0, 400)(random);
    for (int i = 0; i < lines; ++i) {
      std::size_t length = random() % 4 == 0 ? interesting_lengths[random() % 11] : random() % 20;
      for (std::size_t k = 0; k < length; ++k) {
        // Mostly digits, now and then a zero byte or a carriage return.
        const char alphabet[] = "0123456789.-\r";
        input += random() % 50 == 0 ? '\0' : alphabet[random() % 13];
      }
      if (i + 1 < lines || random() % 2 == 0) {
        input += '\n';
      }
    }
    std::vector<std::string> expected = pieces_from_fgets(input);
    for (std::size_t block_size : kBlockSizes) {
      ASSERT_EQ(pieces_from_reader(input, block_size), expected)
          << "round " << round << ", block " << block_size;
    }
  }
}

TEST(LineReader, RejectsBlocksTooSmallForOnePiece) {
  EXPECT_THROW(make_line_reader(InputSource{}, kLinePieceLimit), std::invalid_argument);
}

}  // namespace
