// The shared "%f" writer against the C library's snprintf("%f") on the same values.
#include "fixed_decimal_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace fixed_decimal {
namespace {

std::string ours(float value) {
  char text[kMaxFloatText + 1];
  char* end = format_float(text, value);
  return std::string(text, end);
}

// printf's text, with the one rule of this program added: no "-0.000000".
std::string library(float value) {
  char text[128];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return std::strcmp(text, "-0.000000") == 0 ? "0.000000" : text;
}

float from_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(FormatFloat, KnownTexts) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0.000000"},
      {-0.0f, "0.000000"},
      {1.0f, "1.000000"},
      {-0.6f, "-0.600000"},
      {0.8f, "0.800000"},
      {-1e-9f, "0.000000"},  // rounds to zero: no minus sign
      {-4e-7f, "0.000000"},
      {-6e-7f, "-0.000001"},
      {0.0078125f, "0.007812"},  // exactly halfway: to the even digit
      {0.0234375f, "0.023438"},
      {16777216.0f, "16777216.000000"},
      {1e10f, "10000000000.000000"},
      {FLT_MAX, "340282346638528859811704183484516925440.000000"},
      {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ours(c.value), c.text);
    EXPECT_EQ(library(c.value), c.text);  // the reference agrees
  }
}

TEST(FormatFloat, EdgeValuesAgreeWithTheCLibrary) {
  float values[] = {FLT_MIN,      -FLT_MIN,       FLT_TRUE_MIN,   -FLT_TRUE_MIN, 5e-7f,
                    -5e-7f,       0.0000005f,     0.0000015f,     0x1p40f,       0x1p41f,
                    -0x1p41f,     0x1.fffffep40f, 0x1.fffffep41f, 0x1p63f,       0x1p64f,
                    999999.9999f, 0.9999995f,     1.0000005f,     123456.789f,   -3.14159265f};
  for (float value : values) EXPECT_EQ(ours(value), library(value)) << value;
}

TEST(FormatFloat, SpreadOfAllBitPatternsAgreesWithTheCLibrary) {
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 9973)
    ASSERT_EQ(ours(from_bits(static_cast<std::uint32_t>(bits))),
              library(from_bits(static_cast<std::uint32_t>(bits))))
        << std::hex << bits;
}

TEST(FormatFloat, RandomValuesAgreeWithTheCLibrary) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> ordinary(-1000.0f, 1000.0f);
  for (int k = 0; k < 200000; ++k) {
    float value = k % 2 == 0 ? from_bits(static_cast<std::uint32_t>(random())) : ordinary(random);
    ASSERT_EQ(ours(value), library(value)) << std::hexfloat << value;
  }
}

// Values whose millionths end in exactly one half are the odd multiples of
// 2^-7; each is checked with its neighbours on both sides and both signs.
TEST(FormatFloat, HalfwayValuesAndTheirNeighboursAgreeWithTheCLibrary) {
  auto check = [](float value) {
    for (float v : {value, std::nextafter(value, 0.0f), std::nextafter(value, 1e30f)}) {
      ASSERT_EQ(ours(v), library(v)) << std::hexfloat << v;
      ASSERT_EQ(ours(-v), library(-v)) << std::hexfloat << -v;
    }
  };
  for (std::uint32_t odd = 1; odd < 40000; odd += 2) check(std::ldexp(static_cast<float>(odd), -7));
  for (std::uint32_t odd = 40001; odd < (1u << 24); odd += 2 * 997)
    check(std::ldexp(static_cast<float>(odd), -7));
}

// Every exponent, with random mantissas: covers subnormals, the rounding
// shifts of every width and the wide values of the other path.
TEST(FormatFloat, EveryExponentAgreesWithTheCLibrary) {
  std::mt19937 random(31);
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (int k = 0; k < 2000; ++k) {
      std::uint32_t fraction = k < 4 ? (k < 2 ? static_cast<std::uint32_t>(k) : 0x7FFFFFu - (k - 2))
                                     : static_cast<std::uint32_t>(random()) & 0x7FFFFF;
      std::uint32_t sign = k % 2 == 0 ? 0 : 0x80000000u;
      float value = from_bits(sign | exponent << 23 | fraction);
      ASSERT_EQ(ours(value), library(value)) << std::hexfloat << value;
    }
  }
}

// The usual path covers magnitudes below 2^7 whose text is below 100; its
// edges are where the integer part grows to two digits (10), where the text
// reaches 100 (99.9999995 and up go the general way), and the exponents on
// either side of 2^-22 and 2^7. Each is checked with its neighbours.
TEST(FormatFloat, EdgesOfTheUsualPathAgreeWithTheCLibrary) {
  std::vector<float> edges = {9.9999995f,  10.0f,      99.9999995f, 99.999999f,    100.0f,
                              0x1p-22f,    0x1p-23f,   0x1p7f,      0x1.fffffep6f, 9.999999f,
                              99.9999924f, 0.0000005f, 0.0000004f};
  for (int biased = 103; biased <= 135; ++biased) {
    edges.push_back(from_bits(static_cast<std::uint32_t>(biased) << 23));
    edges.push_back(from_bits((static_cast<std::uint32_t>(biased) << 23) | 0x7FFFFF));
  }
  for (float edge : edges) {
    float value = edge;
    for (int k = 0; k < 64; ++k) value = std::nextafter(value, 0.0f);
    for (int k = 0; k < 128; ++k, value = std::nextafter(value, 1e30f)) {
      ASSERT_EQ(ours(value), library(value)) << std::hexfloat << value;
      ASSERT_EQ(ours(-value), library(-value)) << std::hexfloat << -value;
    }
  }
}

// Within the usual path's exponents, a dense spread of bit patterns, and
// the usual path against the general one that it stands in for.
TEST(FormatFloat, UsualPathAgreesWithTheCLibraryAndTheGeneralPath) {
  for (std::uint32_t bits = 105u << 23; bits < 134u << 23; bits += 211) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      float value = from_bits(sign | bits);
      std::string text = ours(value);
      ASSERT_EQ(text, library(value)) << std::hexfloat << value;
      char general[kMaxFloatText + 1];
      char* end = detail::format_float_general(general, value);
      ASSERT_EQ(text, std::string(general, end)) << std::hexfloat << value;
    }
  }
}

// The writer may use the whole room as scratch, but never more.
TEST(FormatFloat, StaysWithinItsRoom) {
  std::mt19937 random(37);
  for (int k = 0; k < 100000; ++k) {
    char text[kMaxFloatText + 8];
    std::memset(text, '#', sizeof text);
    float value = from_bits(static_cast<std::uint32_t>(random()));
    char* end = format_float(text, value);
    ASSERT_LE(end - text, static_cast<std::ptrdiff_t>(kMaxFloatText));
    for (std::size_t at = kMaxFloatText; at < sizeof text; ++at) ASSERT_EQ(text[at], '#');
  }
}

TEST(FormatInt, AgreesWithTheCLibrary) {
  std::int64_t values[] = {0,    1,   -1,   9,    10,        42,        -42,       99,       100,
                           -100, 999, 1000, 9999, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  for (std::int64_t value : values) {
    char ours_text[kMaxIntText + 1];
    char* end = format_int(ours_text, value);
    char library_text[32];
    std::snprintf(library_text, sizeof library_text, "%lld", static_cast<long long>(value));
    EXPECT_EQ(std::string(ours_text, end), library_text);
  }
}

}  // namespace
}  // namespace fixed_decimal
