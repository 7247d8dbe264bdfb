#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Removes trailing zeros after the point, then the point itself.
char* strip_zeros(char* begin, char* end) {
  if (std::memchr(begin, '.', static_cast<size_t>(end - begin)) == nullptr) return end;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  return end;
}

char* write_integer(char* out, uint32_t value) {
  return std::to_chars(out, out + 16, value).ptr;
}

// Decimals that leave six significant digits, counted from the unrounded
// value. Every double nearest 10^-n (n = 1..5) lies above 10^-n, so "above
// 10^-n" is "at least that double".
int plain_decimals(double a) {
  if (a >= 1) {
    return a >= 1e5 ? 0 : a >= 1e4 ? 1 : a >= 1e3 ? 2 : a >= 1e2 ? 3 : a >= 1e1 ? 4 : 5;
  }
  return 6 + (a < 1e-1) + (a < 1e-2) + (a < 1e-3) + (a < 1e-4);
}

char* write_plain(char* out, double a) {
  if (a == std::floor(a)) return write_integer(out, static_cast<uint32_t>(a));
  char* end = std::to_chars(out, out + 40, a, std::chars_format::fixed, plain_decimals(a)).ptr;
  return strip_zeros(out, end);
}

// d.ddddde+XX from the library, rewritten with at least three exponent digits.
char* write_exponent(char* out, double a) {
  char digits[32];
  char* end = std::to_chars(digits, digits + sizeof digits, a, std::chars_format::scientific, 5).ptr;
  char* e = static_cast<char*>(std::memchr(digits, 'e', static_cast<size_t>(end - digits)));
  char* mantissa_end = strip_zeros(digits, e);
  size_t mantissa = static_cast<size_t>(mantissa_end - digits);
  std::memcpy(out, digits, mantissa);
  out += mantissa;
  *out++ = 'e';
  *out++ = e[1];
  const char* exponent = e + 2;
  for (size_t width = static_cast<size_t>(end - exponent); width < 3; ++width) *out++ = '0';
  std::memcpy(out, exponent, static_cast<size_t>(end - exponent));
  return out + (end - exponent);
}

}  // namespace

size_t format_number(double x, char* text) {
  char* out = text;
  if (x == 0) {
    *out++ = '0';
    return 1;
  }
  if (std::isnan(x)) {
    const char* word = std::signbit(x) ? "-nan" : "nan";
    std::memcpy(text, word, std::strlen(word));
    return std::strlen(word);
  }
  if (x < 0) *out++ = '-';
  double a = std::fabs(x);
  if (std::isinf(a)) {
    std::memcpy(out, "inf", 3);
    return static_cast<size_t>(out + 3 - text);
  }
  out = (a >= 1e-5 && a < 1e6) ? write_plain(out, a) : write_exponent(out, a);
  return static_cast<size_t>(out - text);
}
