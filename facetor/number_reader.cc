// Number reading with the character rules of the C library's "%d" and "%f".
// Ordinary decimal text is converted here; unusual text (hexadecimal, inf,
// nan, very long or extreme values) goes to strtof, which is what the C
// library itself applies to the characters "%f" collected.
#include "number_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "digit_words.h"
#include "exact_decimal.h"

namespace facetor {
namespace {

// The smallest buffer: room for any number of ordinary length.
constexpr std::size_t kMinBufferSize = 64;

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::size_t available(const NumberReader& reader) { return reader.end - reader.begin; }

// Takes in what one read returns, at least one byte unless the input is
// over: the unread bytes move to the front first, and a buffer that is full
// of one unfinished number grows.
void read_more(NumberReader& reader) {
  if (reader.at_eof) return;
  if (reader.begin > 0) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin, available(reader));
    reader.end -= reader.begin;
    reader.dropped += reader.begin;
    reader.begin = 0;
  }
  if (reader.end == reader.buffer.size()) reader.buffer.resize(2 * reader.buffer.size());
  if (reader.may_wait && reader.before_wait) reader.before_wait();
  std::ptrdiff_t got = read_some(reader.source, reader.buffer.data() + reader.end,
                                 reader.buffer.size() - reader.end);
  if (got > 0) {
    reader.end += static_cast<std::size_t>(got);
    return;
  }
  if (got < 0) reader.read_errno = errno != 0 ? errno : EIO;
  reader.at_eof = true;
}

// Skips whitespace; false when the input (or readable part of it) is over.
bool skip_space(NumberReader& reader) {
  for (;;) {
    const char* data = reader.buffer.data();
    while (reader.begin < reader.end && is_space(static_cast<unsigned char>(data[reader.begin])))
      ++reader.begin;
    if (reader.begin < reader.end) return true;
    if (reader.at_eof) return false;
    read_more(reader);
  }
}

ReadResult end_result(const NumberReader& reader) {
  return reader.read_errno != 0 ? ReadResult::read_error : ReadResult::end_of_input;
}

// Runs scan over the unread bytes, giving it more input for as long as it
// reports that its answer depends on bytes not yet buffered, and sets
// length to its answer. False when a read failed while the answer still
// depended on more input: the number may go on in what could not be read.
template <typename Scan>
bool scan_with_more_input(NumberReader& reader, Scan scan, std::size_t& length) {
  for (;;) {
    bool needs_more = false;
    const char* text = reader.buffer.data() + reader.begin;
    length = scan(text, text + available(reader), needs_more);
    if (!needs_more) return true;
    if (reader.at_eof) return reader.read_errno == 0;
    read_more(reader);
  }
}

std::size_t int_text_length(const char* text, const char* text_end, bool& needs_more) {
  const char* p = text;
  if (p < text_end && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  while (p < text_end && is_digit(*p)) ++p;
  if (p == text_end) needs_more = true;
  return p == digits ? 0 : static_cast<std::size_t>(p - text);
}

bool finish_decimal(bool negative, std::uint64_t mantissa, int exponent, float& value);

// Plain decimal text ("-12.5e3"): false when the text is of another form or
// when a correctly rounded result cannot be had cheaply.
bool convert_decimal_fast(const char* p, const char* end, float& value) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint64_t mantissa = 0;
  int significant = 0;  // digits taken into mantissa
  int exponent = 0;     // power of ten applied to mantissa
  bool any_digit = false;
  bool after_point = false;
  for (; p < end; ++p) {
    if (*p == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (!is_digit(*p)) break;
    any_digit = true;
    int digit = *p - '0';
    if (significant == 0 && digit == 0) {
      if (after_point) --exponent;
      continue;
    }
    if (significant < 19) {
      mantissa = mantissa * 10 + static_cast<unsigned>(digit);
      ++significant;
      if (after_point) --exponent;
    } else if (digit != 0) {
      return false;  // more precision than fits: leave it to strtof
    } else if (!after_point) {
      ++exponent;
    }
  }
  if (!any_digit) return false;
  if (p < end && lower(*p) == 'e') {
    const char* q = p + 1;
    bool exponent_negative = false;
    if (q < end && (*q == '+' || *q == '-')) exponent_negative = *q++ == '-';
    if (q < end && is_digit(*q)) {
      int written = 0;
      for (; q < end && is_digit(*q); ++q) {
        if (written < 100000) written = written * 10 + (*q - '0');
      }
      exponent += exponent_negative ? -written : written;
    }
    // An exponent without digits is not part of the value (as for strtof).
    p = q;
  }
  if (p != end) return false;  // hexadecimal or another form
  return finish_decimal(negative, mantissa, exponent, value);
}

// Converts the value of a decimal text, mantissa * 10^exponent with at most
// 19 significant digits in mantissa; false when a correctly rounded result
// cannot be had cheaply.
bool finish_decimal(bool negative, std::uint64_t mantissa, int exponent, float& value) {
  if (mantissa == 0) {
    value = negative ? -0.0f : 0.0f;
    return true;
  }
  float magnitude = 0;
  if (!exact_decimal_to_float(mantissa, exponent, magnitude)) return false;
  // Rounding to nearest is symmetric, so the sign goes on afterwards.
  value = negative ? -magnitude : magnitude;
  return true;
}

// The usual integer: at most nine digits, ended by a byte already buffered.
// False, with nothing consumed, for anything else.
bool read_short_int(NumberReader& reader, std::int32_t& value) {
  const char* data = reader.buffer.data();
  const char* p = data + reader.begin;
  const char* end = data + reader.end;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  std::int32_t magnitude = 0;
  // Up to seven digits at once, with a byte after them already buffered.
  if (end - p > 8 && read_digit_word(reader, p, magnitude)) {
    value = negative ? -magnitude : magnitude;
    return true;
  }
  while (p < end && is_digit(*p) && p - digits < 9) magnitude = magnitude * 10 + (*p++ - '0');
  if (p == digits || p == end || is_digit(*p)) return false;
  value = negative ? -magnitude : magnitude;
  reader.begin = static_cast<std::size_t>(p - data);
  return true;
}

// read_plain_float for at most seven digits before the point and seven
// after it, read a word at a time, with the 16 bytes from p buffered.
bool read_short_plain_float(NumberReader& reader, const char* p, bool negative, float& value) {
  static constexpr std::uint32_t kPowersOfTen[8] = {1,     10,     100,     1000,
                                                    10000, 100000, 1000000, 10000000};
  std::uint64_t word = digit_words::load_word(p);
  int whole = digit_words::leading_digits(word);
  if (whole == 8) return false;
  std::uint64_t mantissa = digit_words::digits_value(word, whole);
  p += whole;
  int decimals = 0;
  if (*p == '.') {
    word = digit_words::load_word(++p);
    decimals = digit_words::leading_digits(word);
    if (decimals == 8) return false;
    mantissa = mantissa * kPowersOfTen[decimals] + digit_words::digits_value(word, decimals);
    p += decimals;
  }
  if (whole + decimals == 0 || !is_space(static_cast<unsigned char>(*p)) ||
      !finish_decimal(negative, mantissa, -decimals, value))
    return false;
  reader.begin = static_cast<std::size_t>(p - reader.buffer.data());
  return true;
}

// The usual float: plain digits with at most one point, at most 19 digits,
// ended by whitespace already buffered, which no "%f" text can go on with.
// False, with nothing consumed, for anything else.
bool read_plain_float(NumberReader& reader, float& value) {
  const char* data = reader.buffer.data();
  const char* p = data + reader.begin;
  const char* end = data + reader.end;
  // The sign taken without a branch: signs come in no predictable order.
  bool negative = *p == '-';
  p += static_cast<int>(negative) | static_cast<int>(*p == '+');
  if (end - p > 16 && read_short_plain_float(reader, p, negative, value)) return true;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool after_point = false;
  for (; p < end && digits <= 19; ++p) {
    if (is_digit(*p)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      ++digits;
      decimals += after_point;
    } else if (*p == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 19 || p == end || !is_space(static_cast<unsigned char>(*p)))
    return false;
  if (!finish_decimal(negative, mantissa, -decimals, value)) return false;
  reader.begin = static_cast<std::size_t>(p - data);
  return true;
}

}  // namespace

NumberReader make_number_reader(InputSource source, std::size_t buffer_size) {
  NumberReader reader;
  reader.source = source;
  reader.may_wait = read_may_wait(source);
  reader.buffer.resize(std::max(buffer_size, kMinBufferSize));
  return reader;
}

NumberReader make_text_reader(std::string_view text) {
  NumberReader reader;
  reader.buffer.assign(text.begin(), text.end());
  reader.end = text.size();
  reader.at_eof = true;
  return reader;
}

std::size_t float_text_length(const char* text, const char* text_end, bool& needs_more) {
  std::size_t i = 0;
  auto at = [&](std::size_t k) -> int {
    if (text + k < text_end) return static_cast<unsigned char>(text[k]);
    needs_more = true;
    return EOF;
  };
  // Each keyword letter must follow, or the characters read are no number.
  auto letters_follow = [&](std::size_t from, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k)
      if (lower(at(from + k)) != word[k]) return false;
    return true;
  };
  int c = at(0);
  std::size_t sign_length = 0;
  if (c == '+' || c == '-') {
    sign_length = 1;
    i = 1;
    c = at(1);
    if (c == EOF) return 0;
  }
  if (lower(c) == 'n') return letters_follow(i + 1, "an") ? i + 3 : 0;
  if (lower(c) == 'i') {
    if (!letters_follow(i + 1, "nf")) return 0;
    i += 3;
    // Once an 'i' follows "inf", the whole word "infinity" must be there.
    if (lower(at(i)) != 'i') return i;
    return letters_follow(i + 1, "nity") ? i + 5 : 0;
  }
  bool hex = false;
  bool got_digit = false;
  bool got_point = false;
  bool got_exponent = false;
  int exponent_char = 'e';
  if (c == '0') {
    c = at(++i);
    if (lower(c) == 'x') {
      hex = true;
      exponent_char = 'p';
      c = at(++i);
    } else {
      got_digit = true;
    }
  }
  for (;; c = at(++i)) {
    if (is_digit(c) || (hex && !got_exponent && is_hex_digit(c))) {
      got_digit = true;
    } else if (got_exponent && lower(text[i - 1]) == exponent_char && (c == '+' || c == '-')) {
      // sign of the exponent
    } else if (got_digit && !got_exponent && lower(c) == exponent_char) {
      got_exponent = true;
      got_point = true;
    } else if (!got_point && c == '.') {
      got_point = true;
    } else {
      break;
    }
  }
  // Nothing past the sign, or nothing past "0x", is no number.
  if (i == sign_length || (hex && i == sign_length + 2)) return 0;
  return i;
}

bool convert_float_text(const char* text, std::size_t length, float& value) {
  if (convert_decimal_fast(text, text + length, value)) return true;
  std::string copy(text, length);
  char* stop = nullptr;
  float converted = std::strtof(copy.c_str(), &stop);
  if (stop == copy.c_str()) return false;
  value = converted;
  return true;
}

ReadResult read_int(NumberReader& reader, std::int32_t& value) {
  if (!skip_space(reader)) return end_result(reader);
  if (read_short_int(reader, value)) return ReadResult::number;
  std::size_t length = 0;
  if (!scan_with_more_input(reader, int_text_length, length)) return ReadResult::read_error;
  if (length == 0) return ReadResult::not_a_number;
  const char* p = reader.buffer.data() + reader.begin;
  const char* end = p + length;
  reader.begin += length;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::int64_t magnitude = 0;
  for (; p < end; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > std::int64_t{1} << 31) return ReadResult::out_of_range;
  }
  std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT32_MAX) return ReadResult::out_of_range;
  value = static_cast<std::int32_t>(signed_value);
  return ReadResult::number;
}

ReadResult read_float(NumberReader& reader, float& value) {
  if (!skip_space(reader)) return end_result(reader);
  if (read_plain_float(reader, value)) return ReadResult::number;
  std::size_t length = 0;
  if (!scan_with_more_input(reader, float_text_length, length)) return ReadResult::read_error;
  if (length == 0) return ReadResult::not_a_number;
  if (!convert_float_text(reader.buffer.data() + reader.begin, length, value))
    return ReadResult::not_a_number;
  reader.begin += length;
  return ReadResult::number;
}

}  // namespace facetor
