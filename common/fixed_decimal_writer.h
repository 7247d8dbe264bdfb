// Writes numbers as printf's "%d" and "%f" write them, without printf.
// Shared by the programs that write the older scene syntax, so that their
// reals come out byte for byte alike.
//
// "%f" text of single-precision values: every float is m * 2^e with a 24-bit
// m, so value * 10^6 can be formed exactly in 64-bit integers for all values
// below 2^41 and rounded to the nearest integer with ties to even, which is
// what printf does with an exactly representable value. Larger values go to
// std::to_chars, whose fixed format with a precision is printf's.
//
// This runs for every number of the output, so the common path avoids
// unpredictable branches: random signs and one- or two-digit integer parts
// are handled by writing unconditionally and advancing by a computed amount.
// Below 100 (nearly every coordinate), the eight digits of the millionths
// are two look-ups in a table of four-digit texts, joined into one word and
// stored in two pieces around the point (digit_words.h stores the words).
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digit_words.h"

namespace fixed_decimal {

// Longest text format_float writes: sign, 39 integer digits, point, six
// decimals ("-340282346638528859811704183484516925440.000000").
constexpr std::size_t kMaxFloatText = 48;
constexpr std::size_t kMaxIntText = 20;
// Longest corner line of the older syntax: a point and its normal (six
// numbers), their blanks and the line end.
constexpr std::size_t kMaxCornerText = 6 * (kMaxFloatText + 1) + 1;

namespace detail {

// Every number of `Width` digits, leading zeros kept, one after another.
template <int Width, int Count>
struct DigitTexts {
  char text[Width * Count];
};

template <int Width, int Count>
constexpr DigitTexts<Width, Count> make_digit_texts() {
  DigitTexts<Width, Count> texts{};
  for (int k = 0; k < Count; ++k) {
    int rest = k;
    for (int d = Width - 1; d >= 0; --d, rest /= 10)
      texts.text[Width * k + d] = static_cast<char>('0' + rest % 10);
  }
  return texts;
}

// "00" to "99".
inline constexpr DigitTexts<2, 100> kDigitPairs = make_digit_texts<2, 100>();
// "0000" to "9999": the eight digits of a number are two look-ups.
inline constexpr DigitTexts<4, 10000> kDigitFours = make_digit_texts<4, 10000>();

// The eight characters of value (below 10^8) with leading zeros, the first
// in the low byte.
inline std::uint64_t eight_digit_text(std::uint32_t value) {
  std::uint32_t high = value / 10000;
  std::uint32_t low = value - high * 10000;
  std::uint32_t high_text;
  std::uint32_t low_text;
  std::memcpy(&high_text, kDigitFours.text + 4 * high, 4);
  std::memcpy(&low_text, kDigitFours.text + 4 * low, 4);
  if constexpr (std::endian::native == std::endian::big)
    return __builtin_bswap64(std::uint64_t{high_text} << 32 | low_text);
  return high_text | std::uint64_t{low_text} << 32;
}

inline void put_pair(char* out, std::uint32_t value) {
  std::memcpy(out, kDigitPairs.text + 2 * value, 2);
}

// Digits of any value below 10^20, most significant first.
inline char* write_unsigned_long(char* out, std::uint64_t value) {
  char digits[20];
  char* p = digits + sizeof digits;
  while (value >= 100) {
    p -= 2;
    put_pair(p, static_cast<std::uint32_t>(value % 100));
    value /= 100;
  }
  if (value >= 10) {
    p -= 2;
    put_pair(p, static_cast<std::uint32_t>(value));
  } else {
    *--p = static_cast<char>('0' + value);
  }
  std::size_t count = static_cast<std::size_t>(digits + sizeof digits - p);
  for (std::size_t k = 0; k < count; ++k) out[k] = p[k];
  return out + count;
}

// Digits of value, most significant first. Values below 100 (nearly all
// coordinates) take the branch-free path: both characters of the pair are
// stored and the pointer advances by one or two.
inline char* write_unsigned(char* out, std::uint64_t value) {
  if (value >= 100) return write_unsigned_long(out, value);
  auto small = static_cast<std::uint32_t>(value);
  const char* pair = kDigitPairs.text + 2 * small;
  bool one_digit = small < 10;
  out[0] = pair[one_digit ? 1 : 0];
  out[1] = pair[1];
  return out + (one_digit ? 1 : 2);
}

// Exactly six digits, with leading zeros.
inline char* write_six_decimals(char* out, std::uint32_t value) {
  std::uint32_t high = value / 10000;
  std::uint32_t low = value % 10000;
  put_pair(out, high);
  put_pair(out + 2, low / 100);
  put_pair(out + 4, low % 100);
  return out + 6;
}

// Rounds scaled * 2^-shift (shift >= 1, scaled < 2^38) to an integer, ties
// to even: adding half - 1 plus the lowest kept bit carries exactly when
// the rest is above one half, or is one half and the kept part is odd.
inline std::uint64_t shift_right_rounded(std::uint64_t scaled, int shift) {
  if (shift >= 40) return 0;  // scaled < 2^38 is below one half then
  std::uint64_t half = std::uint64_t{1} << (shift - 1);
  std::uint64_t odd = (scaled >> shift) & 1;
  return (scaled + (half - 1) + odd) >> shift;
}

// format_float for every value: kept out of line, so that the usual path
// that is inlined stays small.
[[gnu::noinline]] inline char* format_float_general(char* out, float value) {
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
    char* end = std::to_chars(out, out + kMaxFloatText, static_cast<double>(value),
                              std::chars_format::fixed, 6)
                    .ptr;
    return end;
  }
  // value * 10^6 = mantissa * 15625 * 2^(exponent + 6); 15625 * 2^24 < 2^38.
  std::uint64_t scaled = mantissa * 15625;
  int shift = -(exponent + 6);
  std::uint64_t millionths =
      shift <= 0 ? scaled << -shift : detail::shift_right_rounded(scaled, shift);
  // The sign is always stored and kept only when wanted (no "-0.000000").
  *out = '-';
  out += negative && millionths != 0;
  std::uint64_t whole = millionths / 1000000;
  auto decimals = static_cast<std::uint32_t>(millionths - whole * 1000000);
  out = write_unsigned(out, whole);
  *out++ = '.';
  return write_six_decimals(out, decimals);
}

}  // namespace detail

// Writes value as printf("%f", (double)value) does, except that a text that
// would read "-0.000000" is written "0.000000" (zero never has a minus sign).
// Returns one past the last character written; no terminating zero. The
// kMaxFloatText bytes at out must be writable: bytes past the returned end
// may be overwritten as scratch.
//
// The usual path: texts below 100. A float times 10^6 has at most 38
// significant bits, so the product is exact in double precision; adding and
// taking away 2^52 then rounds it to an integer, ties to even (the rounding
// of the sum to whole units), as printf rounds. Zero, subnormals and tiny
// values round to 0 there; larger values, infinities and NaN fail the test
// and go the general way.
inline char* format_float(char* out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  float magnitude;
  std::memcpy(&magnitude, &magnitude_bits, sizeof magnitude);
  double scaled = static_cast<double>(magnitude) * 1e6;
  double rounded = (scaled + 0x1p52) - 0x1p52;
  if (!(rounded < 1e8)) return detail::format_float_general(out, value);
  auto millionths = static_cast<std::uint32_t>(rounded);
  // The sign is always stored and kept only when wanted (no "-0.000000").
  *out = '-';
  out += (bits >> 31) != 0 && millionths != 0;
  // "dd.dddddd" from the eight digits with leading zeros; a one-digit
  // integer part drops the first of them. Both stores write a whole word:
  // the bytes past the end are scratch.
  std::uint64_t digits = detail::eight_digit_text(millionths);
  int two_digits = millionths >= 10000000;
  digit_words::store_word(out, digits >> (8 * (1 - two_digits)));
  out += 1 + two_digits;
  *out = '.';
  digit_words::store_word(out + 1, digits >> 16);
  return out + 7;
}

// Writes value as printf("%lld") does; like format_float, it may use the
// kMaxIntText bytes at out as scratch past the returned end.
inline char* format_int(char* out, std::int64_t value) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return detail::write_unsigned(out, magnitude);
}

}  // namespace fixed_decimal
