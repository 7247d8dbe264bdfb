#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string formatted(double x) {
  char text[kNumberTextSize];
  return std::string(text, format_number(x, text));
}

std::string strip_zeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Slow reference on the C library's exactly rounded conversions: the form is
// chosen from the exact decimal exponent of the unrounded value.
std::string reference(double x) {
  if (x == 0) return "0";
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.70e", std::fabs(x));
  int exponent = std::atoi(std::strchr(exact, 'e') + 1);
  int k = std::fabs(x) >= 1 ? exponent : exponent + 1;  // log10 truncated toward zero
  char text[512];
  if (k < -4 || k >= 6) {
    std::snprintf(text, sizeof text, "%.5e", x);
    std::string s = text;
    size_t e = s.find('e');
    std::string mantissa = strip_zeros(s.substr(0, e));
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits = "0" + digits;
    return mantissa + "e" + s[e + 1] + digits;
  }
  int decimals = std::fabs(x) >= 1 ? 5 - k : 6 - k;
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return strip_zeros(text);
}

TEST(NumberFormat, Table) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {1, "1"},
      {-2.25, "-2.25"},
      {3.14159265, "3.14159"},
      {100, "100"},
      {0.1, "0.1"},
      {0.00005, "0.00005"},
      {0.000001, "1e-006"},
      {1234567, "1.23457e+006"},
      {9999999, "1e+007"},
      {999999.7, "1000000"},
      {-0.0, "0"},
      {0.0, "0"},
      {0.00001, "0.00001"},
      {std::nextafter(0.00001, 0.0), "1e-005"},
      {std::nextafter(1.0, 0.0), "1"},
      {std::nextafter(1.0, 2.0), "1"},
      {999999.5, "1000000"},
      {999999.4, "999999"},
      {1000000, "1e+006"},
      {std::nextafter(1000000.0, 0.0), "1000000"},
      {-1000000, "-1e+006"},
      {0.1234567, "0.123457"},
      {2.5, "2.5"},
      {-90, "-90"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
      {123456.5, "123456"},
      {0.0000999999, "0.0000999999"},
      {2147483647.0, "2.14748e+009"},
      {5e-324, "4.94066e-324"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.x), c.text) << c.x;
}

TEST(NumberFormat, ReferenceAgreesWithTable) {
  EXPECT_EQ(reference(999999.7), "1000000");
  EXPECT_EQ(reference(0.000001), "1e-006");
  EXPECT_EQ(reference(0.00001), "0.00001");
}

TEST(NumberFormat, MatchesReferenceOnRandomDoubles) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    ASSERT_EQ(formatted(x), reference(x)) << bits;
  }
}

// Full-precision values across the decades where the scaled fast paths work.
TEST(NumberFormat, MatchesReferenceAcrossTheUsualDecades) {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-25, 28);
  for (int i = 0; i < 300000; ++i) {
    double x = mantissa(random) * std::pow(10.0, decade(random));
    ASSERT_EQ(formatted(x), reference(x)) << x;
    ASSERT_EQ(formatted(-x), reference(-x)) << x;
  }
}

// Short decimals and values near the boundaries, where ties and carries live.
TEST(NumberFormat, MatchesReferenceOnShortDecimalsAndBoundaries) {
  std::mt19937_64 random(777);
  std::uniform_int_distribution<int> digits(1, 9), exponent(-9, 9), sign(0, 1);
  for (int i = 0; i < 200000; ++i) {
    std::string text = sign(random) ? "-" : "";
    int length = digits(random);
    for (int d = 0; d < length; ++d) text += static_cast<char>('0' + random() % 10);
    text += ".";
    for (int d = 0; d < digits(random) % 4; ++d) text += static_cast<char>('0' + random() % 10);
    text += "5e" + std::to_string(exponent(random));
    double x = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(formatted(x), reference(x)) << text;
  }
  for (double boundary : {1e-5, 1e-4, 1e-3, 1e-2, 0.1, 1.0, 10.0, 1e5, 999999.5, 1e6}) {
    double x = boundary;
    for (int step = 0; step < 50; ++step) x = std::nextafter(x, 0.0);
    for (int step = 0; step < 100; ++step, x = std::nextafter(x, 1e300)) {
      ASSERT_EQ(formatted(x), reference(x)) << x;
      ASSERT_EQ(formatted(-x), reference(-x)) << x;
    }
  }
}

// The count of decimals in the plain form comes from a table over binary
// octaves: every power of two and of ten in the plain range, and their
// neighbours, against the reference.
TEST(NumberFormat, MatchesReferenceAtEveryOctaveAndDecade) {
  std::vector<double> edges;
  for (int e = -18; e <= 20; ++e) edges.push_back(std::ldexp(1.0, e));
  for (int k = -6; k <= 7; ++k) edges.push_back(std::pow(10.0, k));
  for (double edge : edges) {
    double x = edge;
    for (int step = 0; step < 20; ++step) x = std::nextafter(x, 0.0);
    for (int step = 0; step < 40; ++step, x = std::nextafter(x, 1e300)) {
      ASSERT_EQ(formatted(x), reference(x)) << x;
      ASSERT_EQ(formatted(-x), reference(-x)) << x;
    }
    // Values with few digits inside the octave, whose decimals matter most.
    for (double f : {1.125, 1.25, 1.5, 1.75, 1.9999})
      ASSERT_EQ(formatted(edge * f), reference(edge * f)) << edge * f;
  }
}

// Values whose six-digit rounding lies within a hair of half-way are rounded
// from the exact difference: decimal ties (never exact in binary), their
// neighbouring doubles, and exact binary ties, which go to the even digit.
TEST(NumberFormat, MatchesReferenceNextToHalfWay) {
  std::mt19937_64 random(2024);
  std::uniform_int_distribution<int> six_digits(100000, 999999), exponent(-14, 14);
  for (int i = 0; i < 100000; ++i) {
    std::string text = std::to_string(six_digits(random)) + "5e" + std::to_string(exponent(random));
    double x = std::strtod(text.c_str(), nullptr);
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)}) {
      ASSERT_EQ(formatted(y), reference(y)) << text;
      ASSERT_EQ(formatted(-y), reference(-y)) << text;
    }
  }
  for (double tie : {123456.5, 123457.5, 1234565.0, 1234575.0, 0.1234565, 2.0000005, 12345.65625,
                     1.5e6 + 5, 9.5e-6, 0.00001234565}) {
    for (double y : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)})
      ASSERT_EQ(formatted(y), reference(y)) << y;
  }
}

// The text made from a real's decimal digits equals the text of its double,
// or is not made: random texts of 1 to 17 digits with the point anywhere,
// six-digit values followed by a tie or a near-tie, and the decade
// boundaries. A decline is allowed only where the digits cannot tell.
TEST(NumberFormat, DecimalDigitsGiveTheTextOfTheirDouble) {
  std::vector<std::string> texts;
  std::mt19937_64 random(4242);
  std::uniform_int_distribution<int> length(1, 17), exponent(-24, 24);
  for (int i = 0; i < 300000; ++i) {
    std::string digits;
    int n = length(random);
    for (int d = 0; d < n; ++d) digits += static_cast<char>('0' + random() % 10);
    texts.push_back(digits + "e" + std::to_string(exponent(random)));
  }
  std::uniform_int_distribution<int> six_digits(100000, 999999), tail(0, 4);
  const char* tails[] = {"5", "50", "5000000001", "4999999", "500000000"};
  for (int i = 0; i < 100000; ++i)
    texts.push_back(std::to_string(six_digits(random)) + tails[tail(random)] + "e" +
                    std::to_string(exponent(random)));
  for (const char* edge : {"1e-5", "99999949e-13", "99999950e-13", "99999951e-13", "9999995e-1",
                           "9999994999e-4", "1e6", "999999e0", "1000000e0", "9999995e0", "1e-6",
                           "100000e-10", "0e0", "123456789012345e0", "1234567890123456e0"})
    texts.push_back(edge);
  for (const std::string& text : texts) {
    size_t e = text.find('e');
    uint64_t mantissa = std::strtoull(text.substr(0, e).c_str(), nullptr, 10);
    int scale = std::atoi(text.c_str() + e + 1);
    for (bool negative : {false, true}) {
      char made[kNumberTextSize];
      size_t length_made = format_decimal(mantissa, scale, negative, made);
      double x = std::strtod(text.c_str(), nullptr);
      if (length_made == 0) {
        int digits = static_cast<int>(std::to_string(mantissa).size());
        uint64_t unit = 1;
        for (int d = 6; d < digits && d < 20; ++d) unit *= 10;
        bool tie = digits > 6 && mantissa % unit == unit / 2;
        EXPECT_TRUE(digits > 15 || tie || scale < -22 || scale > 22) << text;
        continue;
      }
      ASSERT_EQ(std::string(made, length_made), formatted(negative ? -x : x))
          << (negative ? "-" : "") << text;
    }
  }
}

TEST(NumberFormat, IntegersAsTheirDoubles) {
  std::vector<int32_t> values = {0,       1,        -1,      999999,     -999999,
                                 1000000, -1000000, 1234565, 2147483647, -2147483647 - 1};
  std::mt19937 random(31);
  for (int i = 0; i < 100000; ++i)
    values.push_back(static_cast<int32_t>(random()) >> (random() % 31));
  for (int32_t value : values) {
    char text[kNumberTextSize];
    ASSERT_EQ(std::string(text, format_integer(value, text)), formatted(value)) << value;
  }
}

}  // namespace
