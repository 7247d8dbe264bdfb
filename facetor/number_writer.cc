// "%f" text of single-precision values. Every float is m * 2^e with a 24-bit
// m, so value * 10^6 can be formed exactly in 64-bit integers for all values
// below 2^41 and rounded to the nearest integer with ties to even, which is
// what printf does with an exactly representable value. Larger values go to
// std::to_chars, whose fixed format with a precision is printf's.
#include "number_writer.h"

#include <charconv>
#include <cstring>

namespace facetor {
namespace {

// Digits of a value below 10^20, most significant first.
char* write_unsigned(char* out, std::uint64_t value) {
  char digits[20];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t count = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, count);
  return out + count;
}

// Exactly six digits, with leading zeros.
char* write_six_decimals(char* out, std::uint32_t value) {
  for (int k = 5; k >= 0; --k) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + 6;
}

// Rounds mantissa * 2^-shift to an integer, ties to even.
std::uint64_t shift_right_rounded(std::uint64_t mantissa, int shift) {
  if (shift >= 63) return 0;  // mantissa < 2^38 is below one half then
  std::uint64_t whole = mantissa >> shift;
  std::uint64_t rest = mantissa & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return whole;
}

}  // namespace

char* format_float(char* out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bool negative = (bits >> 31) != 0;
  int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t fraction = bits & 0x7FFFFF;

  if (biased_exponent == 0xFF) {
    if (negative) *out++ = '-';
    std::memcpy(out, fraction == 0 ? "inf" : "nan", 3);
    return out + 3;
  }
  std::uint64_t mantissa = biased_exponent == 0 ? fraction : (fraction | 0x800000u);
  int exponent = biased_exponent == 0 ? -149 : biased_exponent - 150;
  if (exponent > 16) {
    // At least 2^41: no decimals to round, but too wide for the integer path.
    char* end = std::to_chars(out, out + max_float_text, static_cast<double>(value),
                              std::chars_format::fixed, 6).ptr;
    return end;
  }
  // value * 10^6 = mantissa * 15625 * 2^(exponent + 6); 15625 * 2^24 < 2^38.
  std::uint64_t scaled = mantissa * 15625;
  int shift = -(exponent + 6);
  std::uint64_t millionths =
      shift <= 0 ? scaled << -shift : shift_right_rounded(scaled, shift);
  if (negative && millionths != 0) *out++ = '-';
  out = write_unsigned(out, millionths / 1000000);
  *out++ = '.';
  return write_six_decimals(out, static_cast<std::uint32_t>(millionths % 1000000));
}

char* format_int(char* out, std::int64_t value) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return write_unsigned(out, magnitude);
}

}  // namespace facetor
