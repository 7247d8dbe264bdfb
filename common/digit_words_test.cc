// The word-at-a-time digit helpers against a plain look at each byte, on
// random words in which digits, their neighbours in the character table and
// every other byte value all occur.
#include "digit_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace digit_words;

// Half the bytes are digits and a quarter come from the list, where '/' and ':' flank the digits
// and 0xFA is the lowest byte whose +6 carries out. The last quarter are any byte.
char random_byte(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
    case 1: return static_cast<char>('0' + random() % 10);
    case 2: return static_cast<char>("/:.-+\n \xfa\xff\x30"[random() % 10]);
    default: return static_cast<char>(random() % 256);
  }
}

// Checks leading_digits against a plain count, digits_value for every prefix of the digit run, and
// bytes_equal_to against a per-byte match.
TEST(DigitWords, AgreeWithEachByteOnRandomWords) {
  std::mt19937_64 random(8);
  for (int round = 0; round < 200000; ++round) {
    char text[8];
    for (char& c : text) c = random_byte(random);
    // load_word puts text[0] in the low byte, so byte k of each result stands for text[k].
    std::uint64_t word = load_word(text);
    int digits = 0;
    while (digits < 8 && text[digits] >= '0' && text[digits] <= '9') ++digits;
    ASSERT_EQ(leading_digits(word), digits) << "round " << round;
    // Counts stop at the digit run, because digits_value assumes all count characters are digits.
    for (int count = 0; count <= digits; ++count) {
      std::uint32_t value = 0;
      for (int k = 0; k < count; ++k)
        value = value * 10 + static_cast<std::uint32_t>(text[k] - '0');
      ASSERT_EQ(digits_value(word, count), value) << "round " << round << ", " << count;
    }
    char c = random_byte(random);
    std::uint64_t expected = 0;
    for (int k = 0; k < 8; ++k) {
      if (text[k] == c) expected |= std::uint64_t{0x80} << (8 * k);
    }
    ASSERT_EQ(bytes_equal_to(word, c), expected) << "round " << round;
  }
}

TEST(DigitWords, EightDigitTextIsPrintfs) {
  std::mt19937_64 random(9);
  for (int round = 0; round < 300000; ++round) {
    // Rounds below 100000 cover every value 0..99999, round 100000 takes the largest eight-digit
    // value, and the rest draw at random below 10^8.
    auto value = static_cast<std::uint32_t>(round < 100000 ? round : random() % 100000000);
    if (round == 100000) value = 99999999;
    char expected[16];
    // Eight characters and a terminating zero, so std::string(expected) stops after eight.
    std::snprintf(expected, sizeof expected, "%08u", value);
    char text[8];
    store_word(text, eight_digit_text(value));
    ASSERT_EQ(std::string(text, 8), std::string(expected)) << value;
  }
}

}  // namespace
