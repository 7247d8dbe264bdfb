// Base64 (RFC 4648, with padding) of binary arrays, written in blocks.
#pragma once

#include <cstddef>
#include <string>

// Appends the base64 text of `size` bytes to `out`.
void append_base64(std::string& out, const unsigned char* bytes, std::size_t size);

// The length of the base64 text of `size` bytes.
inline std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }
