// A 64-bit hash of file contents, for telling whether a file changed since
// its output was written. Not cryptographic: it guards against change, not
// against an adversary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ContentHash {
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  std::uint64_t length = 0;
};

void hash_bytes(ContentHash& h, std::string_view bytes);
std::uint64_t hash_value(const ContentHash& h);

// The hash of a whole text.
std::uint64_t hash_of(std::string_view bytes);

// The file's bytes into `text`; false (errno set) when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);

// The hash of a file, read in large blocks; false (errno set) when it
// cannot be read.
bool hash_file(const std::string& path, std::uint64_t& hash);

// Sixteen hex digits, and back; false for anything else.
std::string hex64(std::uint64_t value);
bool parse_hex64(std::string_view text, std::uint64_t& value);
