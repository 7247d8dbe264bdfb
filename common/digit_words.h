// Decimal digits looked at eight characters at a time, as one 64-bit word:
// how many digits a number has changes from one number to the next in no
// predictable way, and a loop that stops at the first non-digit pays for a
// mispredicted branch nearly every time. These take no branch on it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace digit_words {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Eight characters from p, the first in the low byte. All 8 bytes must be
// readable.
inline std::uint64_t load_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// How many of the word's characters are digits before the first other one
// (0 to 8). A byte is a digit when its high half is 3 and stays 3 after
// adding 6. A carry out of a byte (from 0xFA up, never a digit) can only
// spoil the bytes after it.
inline int leading_digits(std::uint64_t word) {
  std::uint64_t high = word & (0xF0 * kEveryByte);
  std::uint64_t high_plus_six = (word + 6 * kEveryByte) & (0xF0 * kEveryByte);
  std::uint64_t other = (high | (high_plus_six >> 4)) ^ (0x33 * kEveryByte);
  return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of eight digit values 0..9, one per byte, the most significant
// in the low byte: combined in pairs, fours, then all at once.
inline std::uint32_t eight_digits_value(std::uint64_t digits) {
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>((digits * 10000 + (digits >> 32)) & 0xFFFFFFFF);
}

// The value of the word's first `count` characters (0 to 8), all digits:
// they are moved to the top and the bytes below read as leading zeros. A
// borrow from a byte after the digits only reaches the bytes shifted out.
inline std::uint32_t digits_value(std::uint64_t word, int count) {
  if (count == 0) return 0;
  return eight_digits_value((word - '0' * kEveryByte) << (8 * (8 - count)));
}

// 0x80 in each byte of the word that is zero, 0 in every other: a byte is
// zero exactly when adding 0x7F to its low seven bits leaves its top bit
// clear and that bit was clear too. Exact in every byte: nothing carries.
inline std::uint64_t zero_bytes(std::uint64_t word) {
  std::uint64_t low = 0x7F * kEveryByte;
  return ~(((word & low) + low) | word) & (0x80 * kEveryByte);
}

// 0x80 in each byte of the word that equals c.
inline std::uint64_t bytes_equal_to(std::uint64_t word, char c) {
  return zero_bytes(word ^ (static_cast<unsigned char>(c) * kEveryByte));
}

// The eight characters of value (below 10^8) with leading zeros, the first
// in the low byte: split into fours, the fours into pairs, the pairs into
// digits, each step in all lanes at once. value / 100 is (value * 5243) >>
// 19 for every value below 43699, and value / 10 is (value * 103) >> 10
// for every value below 179.
inline std::uint64_t eight_digit_text(std::uint32_t value) {
  std::uint64_t fours = value / 10000 | std::uint64_t{value % 10000} << 32;
  std::uint64_t high_pairs = ((fours * 5243) >> 19) & 0x0000007F0000007F;
  std::uint64_t pairs = high_pairs | (fours - high_pairs * 100) << 16;
  std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  std::uint64_t digits = tens | (pairs - tens * 10) << 8;
  return digits + '0' * kEveryByte;
}

// Stores the word's eight characters at out, the first (low) byte first.
inline void store_word(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(out, &word, sizeof word);
}

}  // namespace digit_words
