// Reads the numbers of the mesh files the way the C library's "%d" and "%f"
// conversions read free-form text, without going through scanf per number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "digit_words.h"
#include "input_source.h"

namespace facetor {

enum class ReadResult {
  number,        // a value was converted
  end_of_input,  // only whitespace was left
  not_a_number,  // the text there does not convert
  out_of_range,  // an integer that does not fit 32 bits
  read_error,    // the input reported an error; see read_errno
};

// Buffered reader over one input. Each refill takes what one read returns,
// so numbers are converted as soon as they have arrived. The buffer grows
// only when a single number is longer than it (any length is accepted).
struct NumberReader {
  InputSource source;
  bool may_wait = false;              // a read may block: call before_wait first
  std::function<void()> before_wait;  // hands on the output made so far
  std::vector<char> buffer;
  std::size_t begin = 0;      // first unread byte
  std::size_t end = 0;        // one past the last buffered byte
  bool at_eof = false;        // the input has nothing more to give
  int read_errno = 0;         // set with ReadResult::read_error
  std::uint64_t dropped = 0;  // bytes consumed and no longer buffered
};

constexpr std::size_t kDefaultReadBufferSize = 64 * 1024;

NumberReader make_number_reader(InputSource source,
                                std::size_t buffer_size = kDefaultReadBufferSize);

// A reader over text held in memory, all of it buffered at once.
NumberReader make_text_reader(std::string_view text);

// Bytes consumed since the start of the input.
inline std::uint64_t bytes_consumed(const NumberReader& reader) {
  return reader.dropped + reader.begin;
}

// Like fscanf(file, "%d", &value): leading whitespace, optional sign,
// decimal digits. Values outside the 32-bit range are reported as
// out_of_range instead of being wrapped.
ReadResult read_int(NumberReader& reader, std::int32_t& value);

// One to seven digits at p, read as one word, with the 8 bytes from p and a
// byte after the digits buffered: their value, and the reader moved past
// them. False, with nothing consumed, for no digit or eight of them.
inline bool read_digit_word(NumberReader& reader, const char* p, std::int32_t& magnitude) {
  std::uint64_t word = digit_words::load_word(p);
  int count = digit_words::leading_digits(word);
  if (count == 0 || count == 8) return false;
  magnitude = static_cast<std::int32_t>(digit_words::digits_value(word, count));
  reader.begin = static_cast<std::size_t>(p + count - reader.buffer.data());
  return true;
}

// read_int for the integer of nearly every mesh line, inline: at most one
// whitespace character before it, no sign, one to seven digits, and more
// text buffered behind it. Anything else goes to read_int.
inline ReadResult read_usual_int(NumberReader& reader, std::int32_t& value) {
  if (reader.end - reader.begin > 16) {
    const char* p = reader.buffer.data() + reader.begin;
    p += *p == ' ' || *p == '\n' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f';
    if (read_digit_word(reader, p, value)) return ReadResult::number;
  }
  return read_int(reader, value);
}

// read_usual_int on text at p without moving any reader: at most one
// whitespace character, then one to seven digits, which must be followed by
// another character within the 9 bytes from p (the caller makes sure they
// are buffered). p moves past the number; false when the text there is of
// another form.
inline bool scan_usual_int(const char*& p, std::int32_t& value) {
  p += *p == ' ' || *p == '\n' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f';
  std::uint64_t word = digit_words::load_word(p);
  int count = digit_words::leading_digits(word);
  if (count == 0 || count == 8) return false;
  value = static_cast<std::int32_t>(digit_words::digits_value(word, count));
  p += count;
  return true;
}

// Like fscanf(file, "%f", &value): the same characters are consumed and the
// same single-precision value results (decimal, hexadecimal, inf, nan forms).
ReadResult read_float(NumberReader& reader, float& value);

// Number of bytes of the collected "%f" text starting at text, following the
// C library's rules for which characters belong to the number; sets
// needs_more when the decision depends on bytes past text_end (more input).
// Returns 0 when the characters collected can never form a number.
std::size_t float_text_length(const char* text, const char* text_end, bool& needs_more);

// Converts collected "%f" text as strtof does on it; false when no number
// can be read from its start.
bool convert_float_text(const char* text, std::size_t length, float& value);

}  // namespace facetor
