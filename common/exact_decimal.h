// The fast path of decimal-to-binary conversion that the number readers
// share: an integer mantissa times an exact power of ten is one correctly
// rounded operation. Each reader keeps its own character rules and only
// hands over the mantissa and the power of ten it has gathered; for
// anything outside the fast path it asks the C library.
//
// Why it is exact: a mantissa of at most 2^53 and a power of ten of at most
// 10^22 are both exact doubles, so one IEEE multiplication or division
// gives the double nearest to the decimal value. That needs the arithmetic
// done in double precision, not in a wider register format.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "the exact decimal path needs IEEE-754 single and double precision");
static_assert(FLT_EVAL_METHOD == 0,
              "the exact decimal path needs double arithmetic done in double precision");

inline constexpr int kMaxExactPowerOfTen = 22;
inline constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

// 10^k for k = 0 .. 22: the powers of ten a double holds exactly.
inline constexpr double kExactPowersOfTen[kMaxExactPowerOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Sets value to mantissa * 10^exponent, correctly rounded, and returns true
// when mantissa <= 2^53 and |exponent| <= 22; returns false, touching
// nothing, otherwise. A non-zero result lies between 1e-22 and about 9e37.
inline bool exact_decimal_to_double(std::uint64_t mantissa, int exponent, double& value) {
  if (mantissa > kMaxExactMantissa || exponent < -kMaxExactPowerOfTen ||
      exponent > kMaxExactPowerOfTen) {
    return false;
  }
  double exact_mantissa = static_cast<double>(mantissa);
  value = exponent < 0 ? exact_mantissa / kExactPowersOfTen[-exponent]
                       : exact_mantissa * kExactPowersOfTen[exponent];
  return true;
}

// Rounding the double nearest to a decimal value on to float gives the
// float nearest to that value, except when the double lies exactly half-way
// between two floats: every such half-way point is itself a double, so a
// value and its nearest double are on the same side of each one unless the
// double is one. A float keeps 23 of the 52 fraction bits; half-way means
// the 29 it drops read 1000...0.
inline bool rounds_once_to_float(double nearest) {
  constexpr std::uint64_t dropped_bits = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t half_way = std::uint64_t{1} << 28;
  return (std::bit_cast<std::uint64_t>(nearest) & dropped_bits) != half_way;
}

// Sets value to the float nearest to mantissa * 10^exponent and returns
// true when the fast path applies; false, touching nothing, otherwise. The
// result (between 1e-22 and about 9e37, or zero) is a normal float: no
// overflow, no underflow.
inline bool exact_decimal_to_float(std::uint64_t mantissa, int exponent, float& value) {
  double nearest = 0;
  if (!exact_decimal_to_double(mantissa, exponent, nearest) || !rounds_once_to_float(nearest)) {
    return false;
  }
  value = static_cast<float>(nearest);
  return true;
}
