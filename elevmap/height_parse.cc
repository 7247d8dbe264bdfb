#include "height_parse.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "exact_decimal.h"
#include "line_reader.h"

namespace {

// The white space that scanf skips in the "C" locale.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The line as fgets leaves it in its buffer: zero-terminated, and cut at an
// inner zero byte as any C string would be.
struct CLine {
  char text[kLinePieceLimit + 1];
};

void copy_to_c_line(std::string_view line, CLine& c_line) {
  std::size_t length = line.size() < kLinePieceLimit ? line.size() : kLinePieceLimit;
  std::memcpy(c_line.text, line.data(), length);
  c_line.text[length] = '\0';
}

}  // namespace

bool parse_grid_size(std::string_view line, std::int32_t& size) {
  // Read once per run, so the C library itself converts it; how an
  // out-of-range number folds into an int is then the library's own answer.
  CLine c_line;
  copy_to_c_line(line, c_line);
  int value = 0;
  if (std::sscanf(c_line.text, "%d", &value) != 1) {
    return false;
  }
  size = value;
  return true;
}

namespace {

// Digits of a plain decimal number, gathered while it is scanned.
struct DecimalDigits {
  std::uint64_t mantissa = 0;  // all digits as one integer (if count <= 19)
  int count = 0;               // digits seen, leading zeros included
  int exponent = 0;            // value = mantissa * 10^exponent
};

// 19 decimal digits always fit in 64 bits; longer runs wrap harmlessly and
// are then never used, as count tells.
const char* gather_digits(const char* p, const char* end, DecimalDigits& digits) {
  const char* first = p;
  for (; p < end && is_digit(*p); ++p) {
    digits.mantissa = digits.mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  digits.count += static_cast<int>(p - first);
  return p;
}

// The float nearest to the digits' value when the shared exact path
// applies (see exact_decimal.h); false leaves it to from_chars. More than 19
// digits may have wrapped the mantissa, so they never take this path.
bool nearest_float_via_double(const DecimalDigits& digits, float& magnitude) {
  return digits.count <= 19 && exact_decimal_to_float(digits.mantissa, digits.exponent, magnitude);
}

}  // namespace

bool parse_plain_decimal(std::string_view line, float& height) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end && is_c_space(*p)) {
    ++p;
  }
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* number = p;
  DecimalDigits digits;
  p = gather_digits(p, end, digits);
  if (p < end && *p == '.') {
    const char* fraction = p + 1;
    p = gather_digits(fraction, end, digits);
    digits.exponent = -static_cast<int>(p - fraction);
  }
  if (digits.count == 0) {
    return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    bool exponent_negative = false;
    if (exponent < end && (*exponent == '+' || *exponent == '-')) {
      exponent_negative = *exponent == '-';
      ++exponent;
    }
    int exponent_value = 0;
    for (p = exponent; p < end && is_digit(*p); ++p) {
      // Capped: anything this large is far out of range either way.
      exponent_value = std::min(exponent_value * 10 + (*p - '0'), 100000);
    }
    if (p == exponent) {
      return false;  // "1e", "1e+x": rare, left to the library
    }
    digits.exponent += exponent_negative ? -exponent_value : exponent_value;
  }
  // Only a character that cannot continue any number form may follow;
  // "0x", "1.5.2" or "12abc" go the slow way.
  if (p < end && *p != '\0' && !is_c_space(*p)) {
    return false;
  }
  float magnitude = 0;
  if (!nearest_float_via_double(digits, magnitude)) {
    // from_chars gives the float nearest to the decimal text, rounded once,
    // as the library's strtof does. It reports values out of the float
    // range as errors: those, too, are left to the library.
    auto [stop, error] = std::from_chars(number, p, magnitude, std::chars_format::general);
    if (error != std::errc() || stop != p) {
      return false;
    }
  }
  // Negating is exact, and rounding to nearest is symmetric, so the sign
  // can be applied afterwards; "-0" stays negative zero.
  height = negative ? -magnitude : magnitude;
  return true;
}

bool parse_height(std::string_view line, float& height) {
  if (parse_plain_decimal(line, height)) {
    return true;
  }
  // Hexadecimal, infinity, NaN, out of range, junk: sscanf decides. Its
  // answers differ from strtof's in places ("0x" fails, NaN payloads are
  // dropped), so it is asked itself, not strtof.
  CLine c_line;
  copy_to_c_line(line, c_line);
  float value = 0;
  if (std::sscanf(c_line.text, "%g", &value) != 1) {
    return false;
  }
  height = value;
  return true;
}
