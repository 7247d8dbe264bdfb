// Converts the lines of a height list: the grid size as "%d" and the
// heights as "%g" into a float, with exactly the results of the C library's
// sscanf on the same line.
#pragma once

#include <cstdint>
#include <string_view>

// `line` is one piece as the line reader hands it out (at most 4095 bytes,
// line feed included if it has one). Like a C string, it ends at its first
// zero byte. Return false when sscanf would not convert exactly one item.
bool parse_grid_size(std::string_view line, std::int32_t& size);
bool parse_height(std::string_view line, float& height);

// The fast path of parse_height: plain decimal text (blanks, an optional
// sign, digits with an optional point, an optional exponent, then a blank,
// a line end or the end of the text). Returns false, touching nothing, for
// anything else; the caller then asks the C library.
bool parse_plain_decimal(std::string_view line, float& height);
