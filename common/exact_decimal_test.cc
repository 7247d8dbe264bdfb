// The shared exact decimal path against the C library's strtod and strtof
// on the same decimal text: the same bits wherever the path answers.
#include "exact_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string decimal_text(std::uint64_t mantissa, int exponent) {
  return std::to_string(mantissa) + "e" + std::to_string(exponent);
}

TEST(ExactDecimal, MatchesStrtodAndStrtofOnRandomValues) {
  std::mt19937_64 random(15);
  int float_answers = 0;
  for (int k = 0; k < 200000; ++k) {
    // Mantissas of every length up to 2^53, powers of ten across the range.
    std::uint64_t mantissa = random() >> (random() % 64);
    mantissa = mantissa % (kMaxExactMantissa + 1);
    int exponent = static_cast<int>(random() % (2 * kMaxExactPowerOfTen + 1)) - kMaxExactPowerOfTen;
    std::string text = decimal_text(mantissa, exponent);
    double as_double = 0;
    ASSERT_TRUE(exact_decimal_to_double(mantissa, exponent, as_double)) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(as_double),
              std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
        << text;
    float as_float = 0;
    if (exact_decimal_to_float(mantissa, exponent, as_float)) {
      ++float_answers;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(as_float),
                std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)))
          << text;
    }
  }
  EXPECT_GT(float_answers, 190000);  // the path is the common case
}

TEST(ExactDecimal, RefusesWhatItCannotRoundOnce) {
  double value = 0;
  EXPECT_FALSE(exact_decimal_to_double(kMaxExactMantissa + 1, 0, value));
  EXPECT_FALSE(exact_decimal_to_double(1, kMaxExactPowerOfTen + 1, value));
  EXPECT_FALSE(exact_decimal_to_double(1, -kMaxExactPowerOfTen - 1, value));
  EXPECT_TRUE(exact_decimal_to_double(kMaxExactMantissa, kMaxExactPowerOfTen, value));
  // 1 + 2^-24 lies half-way between the floats 1 and 1 + 2^-23: a double
  // there cannot tell which way the decimal value leans.
  EXPECT_FALSE(rounds_once_to_float(1.0 + 0x1p-24));
  EXPECT_TRUE(rounds_once_to_float(1.0 + 0x1p-24 + 0x1p-52));
  EXPECT_TRUE(rounds_once_to_float(1.0));
  // 16777217 = 2^24 + 1 is such a half-way point as an integer mantissa.
  float as_float = 0;
  EXPECT_FALSE(exact_decimal_to_float(16777217, 0, as_float));
}

}  // namespace
