// Writes numbers as printf's "%d" and "%f" write them, without printf.
#pragma once

#include <cstddef>
#include <cstdint>

namespace facetor {

// Longest text format_float writes: sign, 39 integer digits, point, six
// decimals ("-340282346638528859811704183484516925440.000000").
constexpr std::size_t max_float_text = 48;
constexpr std::size_t max_int_text = 20;

// Writes value as printf("%f", (double)value) does, except that a text that
// would read "-0.000000" is written "0.000000" (zero never has a minus sign).
// Returns one past the last character written; no terminating zero. The
// max_float_text bytes at out must be writable: bytes past the returned end
// may be overwritten as scratch.
char* format_float(char* out, float value);

// Writes value as printf("%lld") does; like format_float, it may use the
// max_int_text bytes at out as scratch past the returned end.
char* format_int(char* out, std::int64_t value);

}  // namespace facetor
