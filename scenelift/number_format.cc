#include "number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "digit_words.h"
#include "exact_decimal.h"

namespace {

// Removes trailing zeros after the point, then the point itself.
char* strip_zeros(char* begin, char* end) {
  if (std::memchr(begin, '.', static_cast<size_t>(end - begin)) == nullptr) return end;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  return end;
}

char* write_integer(char* out, uint32_t value) { return std::to_chars(out, out + 16, value).ptr; }

// Decimals that leave six significant digits, counted from the unrounded
// value. Every double nearest 10^-n (n = 1..5) lies above 10^-n, so "above
// 10^-n" is "at least that double".
constexpr int counted_plain_decimals(double a) {
  return 5 - (a >= 1e1) - (a >= 1e2) - (a >= 1e3) - (a >= 1e4) - (a >= 1e5) + (a < 1) + (a < 1e-1) +
         (a < 1e-2) + (a < 1e-3) + (a < 1e-4);
}

// The same count by table, without a run of compares: a binary octave
// [2^e, 2^(e+1)) holds at most one of the values where the count steps
// down, so within it the count is the one at 2^e, one less from that step
// on. Octaves -17 to 19 cover the plain range [1e-5, 1e6).
constexpr int kFirstOctave = -17;
constexpr int kOctaves = 37;
struct OctaveDecimals {
  double step;         // where the count steps down, or 2^(e+1) when it does not
  int decimals_below;  // the count at 2^e
};
constexpr double power_of_two(int e) {
  double p = 1;
  for (; e > 0; --e) p *= 2;
  for (; e < 0; ++e) p /= 2;
  return p;
}
constexpr std::array<OctaveDecimals, kOctaves> make_octave_table() {
  constexpr double kSteps[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
  std::array<OctaveDecimals, kOctaves> table{};
  for (int i = 0; i < kOctaves; ++i) {
    double low = power_of_two(kFirstOctave + i), high = 2 * low;
    table[i] = {high, counted_plain_decimals(low)};
    for (double p : kSteps)
      if (p > low && p < high) table[i].step = p;
  }
  return table;
}
constexpr std::array<OctaveDecimals, kOctaves> kOctaveDecimals = make_octave_table();

// For 1e-5 <= a < 1e6 only.
int plain_decimals(double a) {
  int octave = static_cast<int>(std::bit_cast<uint64_t>(a) >> 52) - 1023 - kFirstOctave;
  const OctaveDecimals& o = kOctaveDecimals[static_cast<size_t>(octave)];
  return o.decimals_below - (a >= o.step);
}

// The paths below marked noinline are the rarer ones that hold local arrays:
// inlined, they would give every number the stack check that hardened
// builds put on functions holding one.
[[gnu::noinline]] char* write_plain(char* out, double a) {
  char* end = std::to_chars(out, out + 40, a, std::chars_format::fixed, plain_decimals(a)).ptr;
  return strip_zeros(out, end);
}

// d.ddddde+XX from the library, rewritten with at least three exponent digits.
[[gnu::noinline]] char* write_exponent(char* out, double a) {
  char digits[32];
  char* end =
      std::to_chars(digits, digits + sizeof digits, a, std::chars_format::scientific, 5).ptr;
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

// Rounds p = a x 10^shift (or a / 10^-shift), within 1e-7 of the half-way
// point above `whole`, from the exact a x 10^shift - half_way: one fused
// multiply-add gives it with its sign intact. An exact tie goes to the even
// neighbour, as the library's conversions do. Rare: kept out of line.
[[gnu::noinline]] uint64_t round_near_half(double a, int shift, double power, uint32_t whole) {
  double half_way = whole + 0.5;
  // a / power is compared as a against half_way x power.
  double beyond = shift >= 0 ? std::fma(a, power, -half_way) : std::fma(-half_way, power, a);
  return whole + (beyond > 0 || (beyond == 0 && whole % 2 == 1) ? 1 : 0);
}

// Rounds a x 10^shift to the nearest integer. Powers of ten up to 10^22 are
// exact (exact_decimal.h), so the product carries one rounding error of at
// most half an ulp (below 1e-9 for results under 2e6); a result that close
// to a half-way point is rounded from the exact difference.
bool round_scaled(double a, int shift, uint64_t& rounded) {
  if (shift > kMaxExactPowerOfTen || shift < -kMaxExactPowerOfTen) return false;
  double power = kExactPowersOfTen[shift >= 0 ? shift : -shift];
  double p = shift >= 0 ? a * power : a / power;
  if (!(p < 2e6)) return false;
  // p is not negative: truncating is floor, without a library call.
  double whole = static_cast<double>(static_cast<uint32_t>(p));
  double fraction = p - whole;
  if (std::fabs(fraction - 0.5) < 1e-7) {
    rounded = round_near_half(a, shift, power, static_cast<uint32_t>(whole));
    return true;
  }
  rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v so that they end at `end`; returns their start.
char* digits_before(char* end, uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// write_scaled_plain for at most 7 decimals: all eight characters of the
// rounded integer (with leading zeros) made at once, then the part before
// the point and the part after it stored whole, each cut to its length by
// where the next store or the end goes. No loop over the digits: their
// number changes from one value to the next unpredictably. Writes up to 17
// bytes at out.
char* write_short_scaled_plain(char* out, uint64_t rounded, int decimals) {
  using namespace digit_words;
  uint64_t text = eight_digit_text(static_cast<uint32_t>(rounded));
  uint64_t non_zero = ~bytes_equal_to(text, '0') & (0x80 * kEveryByte);
  int point = 8 - decimals;
  // Leading zeros go, but one digit always stands before the point.
  int leading = std::min(std::countr_zero(non_zero) / 8, point - 1);
  // Trailing zeros go from the decimals only (rounded is never 0 here).
  int trailing = std::min(std::countl_zero(non_zero) / 8, decimals);
  int whole = point - leading;
  store_word(out, text >> (8 * leading));
  out += whole;
  int kept = decimals - trailing;
  if (kept == 0) return out;
  *out = '.';
  store_word(out + 1, text >> (8 * point));
  return out + 1 + kept;
}

// write_scaled_plain for more decimals, or a zero.
[[gnu::noinline]] char* write_long_scaled_plain(char* out, uint64_t rounded, int decimals) {
  while (decimals > 0 && rounded % 10 == 0) {
    rounded /= 10;
    --decimals;
  }
  char digits[24];
  char* end = digits + sizeof digits;
  char* first = digits_before(end, rounded);
  int length = static_cast<int>(end - first);
  if (length <= decimals) {
    *out++ = '0';
    *out++ = '.';
    for (int zeros = decimals - length; zeros > 0; --zeros) *out++ = '0';
    std::memcpy(out, first, static_cast<size_t>(length));
    return out + length;
  }
  int whole = length - decimals;
  std::memcpy(out, first, static_cast<size_t>(whole));
  out += whole;
  if (decimals == 0) return out;
  *out++ = '.';
  std::memcpy(out, first + whole, static_cast<size_t>(decimals));
  return out + decimals;
}

// Plain form: the rounded integer with the point put back `decimals` places
// from its end, trailing zeros after the point left out.
char* write_scaled_plain(char* out, uint64_t rounded, int decimals) {
  if (decimals <= 7 && rounded != 0) return write_short_scaled_plain(out, rounded, decimals);
  return write_long_scaled_plain(out, rounded, decimals);
}

char* write_plain_fast(char* out, double a) {
  int decimals = plain_decimals(a);
  uint64_t rounded;
  if (!round_scaled(a, decimals, rounded)) return nullptr;
  return write_scaled_plain(out, rounded, decimals);
}

char* write_exponent_digits(char* out, uint64_t rounded, int exponent);

// Exponent form from six rounded digits d.ddddd and the exponent of the
// rounded value.
[[gnu::noinline]] char* write_exponent_fast(char* out, double a) {
  int exponent = static_cast<int>(std::floor(std::log10(a)));
  uint64_t rounded;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!round_scaled(a, 5 - exponent, rounded)) return nullptr;
    if (rounded < 100000)
      --exponent;  // the estimate was one too high
    else if (rounded > 1000000)
      ++exponent;  // or one too low
    else
      break;
  }
  if (rounded < 100000 || rounded > 1000000) return nullptr;
  return write_exponent_digits(out, rounded, exponent);
}

// Exponent form from the six digits d.ddddd of `rounded` (or 1000000, when
// rounding carried into a new digit) and the exponent of the unrounded value.
char* write_exponent_digits(char* out, uint64_t rounded, int exponent) {
  if (rounded == 1000000) {
    rounded = 100000;
    ++exponent;
  }
  char digits[8] = {};
  std::to_chars(digits, digits + sizeof digits, rounded);
  char* mantissa_end = digits + 6;
  while (mantissa_end > digits + 1 && mantissa_end[-1] == '0') --mantissa_end;
  *out++ = digits[0];
  if (mantissa_end > digits + 1) {
    *out++ = '.';
    std::memcpy(out, digits + 1, static_cast<size_t>(mantissa_end - digits - 1));
    out += mantissa_end - digits - 1;
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 100) *out++ = '0';
  if (magnitude < 10) *out++ = '0';
  return std::to_chars(out, out + 8, magnitude).ptr;
}

constexpr uint64_t kPowersOfTen[16] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000};

// Division of a mantissa (below 10^15, so below 2^50) by 10^k, k = 1..9, as
// a multiplication: with L = 64 + floor(log2 10^k) and m = floor(2^L / 10^k)
// + 1 (below 2^64), floor(n x m / 2^L) is floor(n / 10^k) for every n below
// 2^L / 10^k, which is at least 2^63. A division takes several times longer.
struct Reciprocal {
  uint64_t multiplier;
  int shift;  // L - 64
};
constexpr std::array<Reciprocal, 10> make_reciprocals() {
  std::array<Reciprocal, 10> table{};
  for (int k = 1; k < 10; ++k) {
    uint64_t divisor = kPowersOfTen[k];
    int shift = std::bit_width(divisor) - 1;
    unsigned __int128 scaled = static_cast<unsigned __int128>(1) << (64 + shift);
    table[static_cast<size_t>(k)] = {static_cast<uint64_t>(scaled / divisor) + 1, shift};
  }
  return table;
}
constexpr std::array<Reciprocal, 10> kReciprocals = make_reciprocals();

uint64_t divide_by_power_of_ten(uint64_t n, int k) {
  const Reciprocal& r = kReciprocals[static_cast<size_t>(k)];
  auto product = static_cast<unsigned __int128>(n) * r.multiplier;
  return static_cast<uint64_t>(product >> 64) >> r.shift;
}

}  // namespace

bool round_decimal(uint64_t mantissa, int exponent, SixDigits& six) {
  if (mantissa == 0) {
    six = {0, 0};
    return true;
  }
  if (mantissa >= kPowersOfTen[15] || exponent < -kMaxExactPowerOfTen ||
      exponent > kMaxExactPowerOfTen)
    return false;
  // Digits of the mantissa: a first guess from its bit count, then one compare.
  int guess = (std::bit_width(mantissa) * 1233) >> 12;
  int digits = guess + 1 - (mantissa < kPowersOfTen[guess]);
  // Six significant digits, rounded half-way cases aside.
  uint64_t rounded;
  if (digits <= 6) {
    rounded = mantissa * kPowersOfTen[6 - digits];
  } else {
    uint64_t unit = kPowersOfTen[digits - 6];
    rounded = divide_by_power_of_ten(mantissa, digits - 6);
    uint64_t rest = mantissa - rounded * unit;
    if (rest == unit / 2) return false;
    rounded += rest > unit / 2;
  }
  six = {static_cast<uint32_t>(rounded), digits - 1 + exponent};
  return true;
}

size_t write_six_digits(SixDigits six, bool negative, char* text) {
  if (six.rounded == 0) {
    *text = '0';
    return 1;
  }
  char* out = text;
  *out = '-';
  out += negative;
  if (six.leading >= -5 && six.leading <= 5) {
    out = write_scaled_plain(out, six.rounded, 5 - six.leading);
  } else {
    out = write_exponent_digits(out, six.rounded, six.leading);
  }
  return static_cast<size_t>(out - text);
}

size_t format_decimal(uint64_t mantissa, int exponent, bool negative, char* text) {
  SixDigits six;
  return round_decimal(mantissa, exponent, six) ? write_six_digits(six, negative, text) : 0;
}

size_t format_integer(int32_t value, char* text) {
  if (value <= -1000000 || value >= 1000000) return format_number(value, text);
  *text = '-';
  char* out = text + (value < 0);
  return static_cast<size_t>(write_integer(out, value < 0 ? 0u - static_cast<uint32_t>(value)
                                                          : static_cast<uint32_t>(value)) -
                             text);
}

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
  // The sign without a branch: signs come in no predictable order.
  *out = '-';
  out += x < 0;
  double a = std::fabs(x);
  if (std::isinf(a)) {
    std::memcpy(out, "inf", 3);
    return static_cast<size_t>(out + 3 - text);
  }
  bool plain = a >= 1e-5 && a < 1e6;
  // Below 10^6 truncating is floor, without a library call.
  if (plain && a == static_cast<double>(static_cast<uint32_t>(a)))
    return static_cast<size_t>(write_integer(out, static_cast<uint32_t>(a)) - text);
  if (char* end = plain ? write_plain_fast(out, a) : write_exponent_fast(out, a))
    return static_cast<size_t>(end - text);
  out = plain ? write_plain(out, a) : write_exponent(out, a);
  return static_cast<size_t>(out - text);
}
