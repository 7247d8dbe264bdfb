#pragma once
// Numbers in the current syntax: six significant digits, plain form exactly
// when 0.00001 < |x| < 1000000 (judged on the unrounded value), otherwise
// exponent form with a sign and at least three exponent digits; negative zero
// is written 0.

#include <cstddef>

constexpr size_t kNumberTextSize = 64;

// Writes the text of x (no trailing blank) into `text`, which must hold
// kNumberTextSize bytes; returns its length.
size_t format_number(double x, char* text);
