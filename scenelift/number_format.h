#pragma once
// Numbers in the current syntax: six significant digits, plain form exactly
// when 0.00001 < |x| < 1000000 (judged on the unrounded value), otherwise
// exponent form with a sign and at least three exponent digits; negative zero
// is written 0.

#include <cstddef>
#include <cstdint>

constexpr size_t kNumberTextSize = 64;

// Writes the text of x (no trailing blank) into `text`, which must hold
// kNumberTextSize bytes; returns its length.
size_t format_number(double x, char* text);

// The same text for the double nearest to mantissa x 10^exponent (negated
// when `negative`), made from the decimal digits without that double; 0
// where the digits cannot tell, and format_number must be asked: more than
// 15 significant digits (a value that close to a rounding boundary may have
// its double on the other side), a value exactly half-way between two
// six-digit ones (the double decides), or an exponent beyond +-22.
size_t format_decimal(uint64_t mantissa, int exponent, bool negative, char* text);

// The text of an integer; format_number's for the same value.
size_t format_integer(int32_t value, char* text);

// format_decimal in its two halves, so that they can be done apart. The
// value's six significant digits: `rounded` from 100000 to 1000000 (when
// rounding carried into a new digit), or 0 for zero, and `leading`, the
// decimal exponent of the unrounded value's first digit.
struct SixDigits {
  uint32_t rounded;
  int leading;
};
// False where format_decimal gives 0.
bool round_decimal(uint64_t mantissa, int exponent, SixDigits& six);
// The text; `text` must hold kSixDigitsTextSize bytes (the text is at most
// 13 characters, but whole words are stored).
constexpr size_t kSixDigitsTextSize = 18;
size_t write_six_digits(SixDigits six, bool negative, char* text);
