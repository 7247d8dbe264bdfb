#include "height_parse.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "line_reader.h"

namespace {

// The white space that scanf skips in the "C" locale.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_digits(const char* p, const char* end) {
  while (p < end && is_digit(*p)) {
    ++p;
  }
  return p;
}

// The line as fgets leaves it in its buffer: zero-terminated, and cut at an
// inner zero byte as any C string would be.
struct CLine {
  char text[line_piece_limit + 1];
};

void copy_to_c_line(std::string_view line, CLine& c_line) {
  std::size_t length = line.size() < line_piece_limit ? line.size() : line_piece_limit;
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
  p = skip_digits(p, end);
  bool has_digits = p != number;
  if (p < end && *p == '.') {
    const char* fraction = p + 1;
    p = skip_digits(fraction, end);
    has_digits = has_digits || p != fraction;
  }
  if (!has_digits) {
    return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent < end && (*exponent == '+' || *exponent == '-')) {
      ++exponent;
    }
    p = skip_digits(exponent, end);
    if (p == exponent) {
      return false;  // "1e", "1e+x": rare, left to the library
    }
  }
  // Only a character that cannot continue any number form may follow;
  // "0x", "1.5.2" or "12abc" go the slow way.
  if (p < end && *p != '\0' && !is_c_space(*p)) {
    return false;
  }
  // from_chars gives the float nearest to the decimal text, rounded once,
  // as the library's strtof does. It reports values out of the float range
  // as errors: those, too, are left to the library.
  float magnitude = 0;
  auto [stop, error] = std::from_chars(number, p, magnitude, std::chars_format::general);
  if (error != std::errc() || stop != p) {
    return false;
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
