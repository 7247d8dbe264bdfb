// Conversions compared with sscanf on the same text: the result (one item
// or not) and, for heights, every bit of the float.
#include "height_parse.h"
#include "usual_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact_decimal.h"

namespace {

struct Scanned {
  bool converted;
  std::uint32_t bits;
};

// What sscanf makes of the line, read as the C string fgets would leave.
Scanned scanf_height(const std::string& line) {
  std::string c_text = line.substr(0, 4095);
  float value = 0;
  bool converted = std::sscanf(c_text.c_str(), "%g", &value) == 1;
  return {converted, converted ? std::bit_cast<std::uint32_t>(value) : 0u};
}

Scanned our_height(const std::string& line) {
  float value = 0;
  bool converted = parse_height(line, value);
  return {converted, converted ? std::bit_cast<std::uint32_t>(value) : 0u};
}

// Also checks the fast path on its own: whenever it answers, it must agree.
void expect_same_as_scanf(const std::string& line) {
  Scanned expected = scanf_height(line);
  Scanned actual = our_height(line);
  ASSERT_EQ(actual.converted, expected.converted) << "line [" << line << "]";
  if (expected.converted) {
    ASSERT_EQ(actual.bits, expected.bits) << "line [" << line << "]";
  }
  float fast = 0;
  if (parse_plain_decimal(line, fast)) {
    ASSERT_TRUE(expected.converted) << "line [" << line << "]";
    ASSERT_EQ(std::bit_cast<std::uint32_t>(fast), expected.bits) << "line [" << line << "]";
  }
  for (UsualLineConverter convert :
       {convert_usual_line, convert_short_usual_line, convert_long_usual_line}) {
    float usual = 0;
    if (parse_usual_height(line, usual, convert)) {
      ASSERT_TRUE(expected.converted) << "line [" << line << "]";
      ASSERT_EQ(std::bit_cast<std::uint32_t>(usual), expected.bits) << "line [" << line << "]";
    }
  }
}

TEST(HeightParse, TrickyLinesMatchScanf) {
  const std::vector<std::string> lines = {
      "0\n",
      "1\n",
      "-1\n",
      "2.5\n",
      "+2.5\n",
      "-0\n",
      "-0.0\n",
      "+0\n",
      "  \t 3.25\n",
      "\v\f\r4\n",
      "1.5 2.5\n",
      "1.5\r\n",
      "1.\n",
      ".5\n",
      "-.5\n",
      "+.5e1\n",
      ".\n",
      "-.\n",
      "+\n",
      "-\n",
      "\n",
      "",
      " \n",
      "\r\n",
      "e5\n",
      ".e1\n",
      "1e\n",
      "1e+\n",
      "1e-\n",
      "1e+x\n",
      "1E5\n",
      "1e-5\n",
      "1.5.2\n",
      "12abc\n",
      "1,5\n",
      "1_0\n",
      // hexadecimal forms, including "0x" alone, which sscanf refuses
      "0x\n",
      "0x1p3\n",
      "0X1.8P1\n",
      "0x.8\n",
      "0x.p1\n",
      "0x1p\n",
      "-0x10\n",
      "0xg\n",
      "0x1.fffffep127\n",
      "0x1.ffffffp127\n",
      "0x1p-149\n",
      "0x1p-150\n",
      // infinities and NaNs, with payloads that sscanf drops
      "inf\n",
      "INF\n",
      "-Inf\n",
      "infinity\n",
      "-INFINITY\n",
      "infinit\n",
      "infx\n",
      "in\n",
      "nan\n",
      "-nan\n",
      "NaN\n",
      "nan(123)\n",
      "nan(0x7fffff)\n",
      "nan(\n",
      "nanx\n",
      "n\n",
      "+nan\n",
      // range limits of single precision
      "3.4028234663852886e38\n",
      "3.4028235677973366e38\n",
      "3.4028235677973367e38\n",
      "1e38\n",
      "1e39\n",
      "-1e39\n",
      "1e-38\n",
      "1e-40\n",
      "1e-45\n",
      "7e-46\n",
      "1e-46\n",
      "1.4012984643248170e-45\n",
      "7.0064923216240854e-46\n",
      "7.0064923216240862e-46\n",
      "1e-50\n",
      "0e999999999999999\n",
      "1e999999999999999999\n",
      "1e-999999999999999999\n",
      // exactly half-way between 1 and the next float, and a hair above:
      // rounding through double would give 1 for both
      "1.000000059604644775390625\n",
      "1.00000005960464477539062500001\n",
      "16777217\n",
      "16777217.000000001\n",
      "33554435\n",
      // edges of the exact short-mantissa path: 2^24, 10^10, 19 digits
      "16777216e10\n",
      "16777216e-10\n",
      "16777217e-10\n",
      "1677721.6\n",
      "1677721.7\n",
      "1e10\n",
      "1e11\n",
      "1e-10\n",
      "1e-11\n",
      "0.0000000001\n",
      "8388609e-10\n",
      "9999999999999999999\n",
      "99999999999999999999\n",
      "00000000000000000001.5\n",
      "0.00000000000000000000000000000000000000000001\n",
      "4294967296.5\n",
      "5.26404068315958e34\n",
      "2.37184119009698e+23\n",
      std::string("1.5\0002", 5),
      std::string("\0001", 2),
      std::string(4094, ' ') + "9\n",
      std::string(4000, '0') + "1.25\n",
      "0." + std::string(200, '0') + "1e210\n",
      std::string(300, '9') + "\n",
      "1" + std::string(60, '0') + "e-60\n",
  };
  for (const std::string& line : lines) {
    expect_same_as_scanf(line);
  }
}

TEST(HeightParse, RoundsDecimalTextOnceToFloat) {
  float value = 0;
  ASSERT_TRUE(parse_height("1.00000005960464477539062500001\n", value));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x3f800001u);
  // Few enough digits for the fast path, and the nearest double is the
  // half-way point between 0x792235f5 and 0x792235f6 itself, though the
  // text lies a little below it: rounding that double again would give the
  // even neighbour, ...f6.
  ASSERT_TRUE(parse_height("5.26404068315958e34\n", value));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x792235f5u);
  ASSERT_TRUE(parse_height("1.000000059604644775390625\n", value));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x3f800000u);  // tie: even
}

TEST(HeightParse, OrdinaryNumbersTakeTheFastPath) {
  for (const char* line : {"0\n", "123.4567\n", "-0.0001\n", "  12\r\n", "1e5\n", "2.5 7\n"}) {
    float value = 0;
    EXPECT_TRUE(parse_plain_decimal(line, value)) << line;
  }
  for (const char* line : {"0x10\n", "inf\n", "1e\n", "12abc\n", "\n", "1e60\n"}) {
    float value = 0;
    EXPECT_FALSE(parse_plain_decimal(line, value)) << line;
  }
  // The usual line of a height list takes the shortest path; all else
  // goes on to the general one.
  for (const char* line :
       {"0\n", "123.4567\n", "-0.0001\n", "7.\n", "-.5\n", "12345678.12345678\n"}) {
    float value = 0;
    EXPECT_TRUE(parse_usual_height(line, value)) << line;
  }
  for (const char* line : {"-12.3456\n", "100.0000\n", "0.1\n", "-.5\n", "7.\n", "12345678\n"}) {
    float value = 0;
    EXPECT_TRUE(parse_usual_height(line, value, convert_short_usual_line)) << line;
  }
  for (const char* line : {"123456789\n", "1.2345678\n", "1.2.3\n", "1:5\n", "1/5\n", ".\n"}) {
    float value = 0;
    EXPECT_FALSE(parse_usual_height(line, value, convert_short_usual_line)) << line;
  }
  for (const char* line : {"  12\n", "1e5\n", "2.5 7\n", "+1\n", "1\r\n", "1", "-\n", ".\n",
                           "123456789\n", "1.123456789\n", "1\xfa\n", "1.5\n\n", "--1\n"}) {
    float value = 0;
    EXPECT_FALSE(parse_usual_height(line, value)) << line;
  }
}

std::string random_digits(std::mt19937& random, std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) {
    digits += static_cast<char>('0' + random() % 10);
  }
  return digits;
}

// Numbers built from random parts: blanks, signs, digit runs, points,
// exponents near and far outside the float range, and trailing text.
std::string random_number_line(std::mt19937& random) {
  static const char* const leads[] = {"", "", "", " ", "\t", "  ", "\r", "\v"};
  static const char* const signs[] = {"", "", "-", "+", "--", "+-"};
  static const char* const tails[] = {"\n",  "\n",  "\n",   "",     "\r\n", " 2\n", "x\n",
                                      "e\n", ".\n", "e+\n", ".5\n", "p1\n", ",1\n", "\t\n"};
  std::string line = leads[random() % 8];
  line += signs[random() % 6];
  std::size_t length_kind = random() % 10;
  std::size_t int_digits = length_kind < 8 ? random() % 9 : random() % 60;
  line += random_digits(random, int_digits);
  if (random() % 3 != 0) {
    line += '.';
    line += random_digits(random, length_kind < 8 ? random() % 9 : random() % 60);
  }
  if (random() % 3 == 0) {
    line += random() % 2 ? 'e' : 'E';
    line += signs[random() % 4];
    int exponent =
        random() % 8 == 0 ? static_cast<int>(random() % 100000) : static_cast<int>(random() % 60);
    line += random() % 20 == 0 ? std::string() : std::to_string(exponent);
  }
  line += tails[random() % 14];
  return line;
}

// Lines of random characters from the ones that matter to number syntax.
std::string random_junk_line(std::mt19937& random) {
  static const char alphabet[] = "0123456789..++--eExXpPiInNfFaAtTyY() \t\r\n";
  std::string line;
  std::size_t length = random() % 16;
  for (std::size_t i = 0; i < length; ++i) {
    line += alphabet[random() % (sizeof alphabet - 1)];
  }
  if (random() % 30 == 0) {
    line.insert(random() % (line.size() + 1), 1, '\0');
  }
  return line + "\n";
}

// A usual line with one byte replaced by any byte value, so that every
// byte is tried where digits, the point and the line feed are expected.
std::string random_spoilt_usual_line(std::mt19937& random) {
  // Appended piece by piece: a chain of + trips a false -Wrestrict in g++ 12.
  std::string line = random() % 2 ? "-" : "";
  line.append(random_digits(random, random() % 10)).append(".");
  line.append(random_digits(random, random() % 10)).append("\n");
  line[random() % line.size()] = static_cast<char>(random() % 256);
  return line;
}

// Decimal text at, just below and just above the half-way point between
// two neighbouring floats, where a wrong rounding would show.
std::string random_halfway_line(std::mt19937& random) {
  float low = std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7f7fffffu));
  float high = std::nextafter(low, std::numeric_limits<float>::infinity());
  double halfway = (static_cast<double>(low) + static_cast<double>(high)) / 2;  // exact
  char text[128];
  std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 40), halfway);
  std::string line = text;
  std::size_t mantissa_end = line.find('e');
  switch (random() % 3) {
    case 0: break;
    case 1: line.insert(mantissa_end, "000000000000000000001"); break;
    case 2:
      if (line[mantissa_end - 1] > '0') --line[mantissa_end - 1];
      break;
  }
  return line + "\n";
}

// The same near the half-way points, in the plain form of a height list
// ("-12.3456"), which the shortest path takes.
std::string random_plain_halfway_line(std::mt19937& random) {
  float low =
      std::ldexp(static_cast<float>(random() % (1u << 24)), -static_cast<int>(random() % 30));
  float high = std::nextafter(low, std::numeric_limits<float>::infinity());
  double halfway = (static_cast<double>(low) + static_cast<double>(high)) / 2;  // exact
  char text[128];
  std::snprintf(text, sizeof text, "%s%.*f", random() % 2 ? "-" : "",
                static_cast<int>(random() % 16), halfway);
  return std::string(text) + "\n";
}

TEST(HeightParse, RandomLinesMatchScanf) {
  std::mt19937 random(4097);
  for (int i = 0; i < 200000; ++i) {
    expect_same_as_scanf(random_number_line(random));
    expect_same_as_scanf(random_junk_line(random));
    expect_same_as_scanf(random_plain_halfway_line(random));
    expect_same_as_scanf(random_spoilt_usual_line(random));
    expect_same_as_scanf(random_halfway_line(random));
  }
}

// Every short usual line shape: with or without a sign, 1 to 8 characters
// after it, the point at each place or nowhere, random digits (zeros often,
// so that leading and trailing zeros and zero itself come up); the short
// path must take each one that has a digit, save an integer half-way
// between two floats, and agree with scanf.
TEST(HeightParse, EveryShortLineShapeTakesTheShortPath) {
  std::mt19937 random(8);
  for (int round = 0; round < 200; ++round) {
    for (std::size_t length = 1; length <= 8; ++length) {
      for (std::size_t point = 0; point <= length; ++point) {
        std::string body;
        for (std::size_t k = 0; k < length; ++k) {
          body +=
              k == point ? '.' : static_cast<char>('0' + (random() % 3 == 0 ? 0 : random() % 10));
        }
        for (const char* sign : {"", "-"}) {
          std::string line = sign + body + "\n";
          expect_same_as_scanf(line);
          float value = 0;
          bool digits = length > 1 || point == length;
          bool tie = point == length && !rounds_once_to_float(std::stod(body));
          EXPECT_EQ(parse_usual_height(line, value, convert_short_usual_line), digits && !tie)
              << line;
        }
      }
    }
  }
}

// What the short path relies on for a line with a point (at most 7
// digits): their number times ten divided by 10^(decimals + 1) is the same
// double as the number divided by 10^decimals, and never one half-way
// between two floats. Tried for every number and every count of decimals.
TEST(HeightParse, SevenDigitQuotientsAreNeverHalfWay) {
  long differ = 0;
  long half_way = 0;
  for (std::uint64_t number = 0; number < 10000000; ++number) {
    for (int decimals = 0; decimals <= 7; ++decimals) {
      double quotient = static_cast<double>(number) / kExactPowersOfTen[decimals];
      differ += static_cast<double>(number * 10) / kExactPowersOfTen[decimals + 1] != quotient;
      half_way += !rounds_once_to_float(quotient);
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(half_way, 0);
}

TEST(GridSize, ConvertsLikeScanfPercentD) {
  struct Case {
    std::string line;
    bool converted;
    std::int32_t size;
  };
  const std::vector<Case> cases = {
      {"3\n", true, 3},
      {"64.9\n", true, 64},
      {"  +17 x\n", true, 17},
      {"-5\n", true, -5},
      {"0x10\n", true, 0},
      {"4097\r\n", true, 4097},
      {"abc\n", false, 0},
      {"\n", false, 0},
      {"", false, 0},
      {"+\n", false, 0},
      {" \t\n", false, 0},
      {std::string("\0003\n", 3), false, 0},
      {"2147483647\n", true, 2147483647},
  };
  for (const Case& c : cases) {
    std::int32_t size = -99;
    ASSERT_EQ(parse_grid_size(c.line, size), c.converted) << "[" << c.line << "]";
    if (c.converted) {
      EXPECT_EQ(size, c.size) << "[" << c.line << "]";
    }
  }
  // Out of range: whatever the library's sscanf makes of it.
  for (const char* line :
       {"2147483648\n", "4294967297\n", "-2147483649\n", "99999999999999999999999\n"}) {
    int expected = 0;
    ASSERT_EQ(std::sscanf(line, "%d", &expected), 1);
    std::int32_t size = 0;
    ASSERT_TRUE(parse_grid_size(line, size));
    EXPECT_EQ(size, expected) << line;
  }
}

}  // namespace

namespace {

// The line feeds of 64 random bytes (every byte value, line feeds often)
// found all at once, as a byte-by-byte look finds them.
TEST(UsualLines, LineFeedMaskMatchesEachByte) {
  std::mt19937 random(64);
  for (int round = 0; round < 20000; ++round) {
    char bytes[64];
    std::uint64_t expected = 0;
    for (int k = 0; k < 64; ++k) {
      bytes[k] = random() % 4 == 0 ? '\n' : static_cast<char>(random() % 256);
      expected |= std::uint64_t{bytes[k] == '\n'} << k;
    }
    ASSERT_EQ(line_feed_mask(bytes), expected) << "round " << round;
    ASSERT_EQ(line_feed_mask_by_words(bytes), expected) << "round " << round;
  }
}

}  // namespace
