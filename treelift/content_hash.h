// A 64-bit hash of file contents, for telling whether a file changed since
// its output was written. Not cryptographic: it guards against change, not
// against an adversary.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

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

// A file is hashed a whole block at a time, so that its hash does not
// depend on how its reads happened to split it.
inline constexpr size_t kHashBlock = size_t{1} << 20;

// Reads until `size` bytes are in `block` or the file ends: the count, or
// -1 (errno set).
ssize_t read_block(int fd, char* block, size_t size);

// The hash of a file, read in blocks of kHashBlock; false (errno set) when
// it cannot be read.
bool hash_file(const std::string& path, std::uint64_t& hash);

// Takes a decimal number and the blank after it from the front of `line`;
// false (and `line` as it was) for anything else. For the text files
// treelift keeps in DST.
template <typename Number>
bool take_number(std::string_view& line, Number& value) {
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
  line.remove_prefix(static_cast<size_t>(end - line.data()) + 1);
  return true;
}

// Sixteen hex digits, and back; false for anything else.
std::string hex64(std::uint64_t value);
bool parse_hex64(std::string_view text, std::uint64_t& value);
