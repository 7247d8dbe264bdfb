#include "usual_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "digit_words.h"
#include "exact_decimal.h"

namespace {

using digit_words::bytes_equal_to;
using digit_words::digits_value;
using digit_words::eight_digits_value;
using digit_words::kEveryByte;
using digit_words::leading_digits;
using digit_words::load_word;

constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};

// The decimal value, correctly rounded to float, with the sign bit set
// without a branch: signs come in no predictable order.
bool finish_height(bool negative, std::uint64_t mantissa, int decimals, float& height) {
  float magnitude = 0;
  if (!exact_decimal_to_float(mantissa, -decimals, magnitude)) {
    return false;
  }
  height = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) |
                                static_cast<std::uint32_t>(negative) << 31);
  return true;
}

}  // namespace

// The whole line after the sign is one word, its characters turned into
// digit values by an exclusive or (no borrow can cross a byte) and moved
// to the top, so that the bytes below read as leading zeros. The point is
// taken out by moving the bytes after it down by one: the digits then stand
// in a row with a zero below the last, ten times the number's digits, which
// are checked and converted together.
// Always inlined into the loop over a window's lines: a call per line
// costs a tenth of the line's work.
[[gnu::always_inline]] inline bool convert_short_line(const char* text, const char* line_feed,
                                                      float& height) {
  bool negative = *text == '-';
  const char* p = text + negative;
  std::ptrdiff_t length = line_feed - p;
  if (static_cast<std::size_t>(length - 1) > 7) {
    return false;
  }
  std::uint64_t digits = (load_word(p) ^ ('0' * kEveryByte)) << (64 - 8 * length);
  std::uint64_t points = bytes_equal_to(digits, '.' ^ '0');
  bool has_point = points != 0;
  if (length == has_point) {
    return false;  // "." alone
  }
  // Below the first point's byte (all of the word when there is none).
  std::uint64_t before_point = ((points & (0 - points)) >> 7) - 1;
  digits = (digits & before_point) | ((digits >> 8) & ~before_point);
  // A byte that was no digit shows as 10 or more, and flags itself.
  if ((((digits + 0x76 * kEveryByte) | digits) & (0x80 * kEveryByte)) != 0) {
    return false;
  }
  // At most 8 digits and 10^8: always the exact path of exact_decimal.h,
  // taken here without its range checks.
  double nearest = static_cast<double>(eight_digits_value(digits));
  if (has_point) {
    // Divided by one more power of ten than the decimals (8 less the
    // point's byte). Never half-way between two floats: no quotient of at
    // most 7 digits by a power of ten up to 10^7 rounds to a half-way
    // double (the tests try every one).
    nearest /= kExactPowersOfTen[8 - (std::countr_zero(points) >> 3)];
  } else if (!rounds_once_to_float(nearest)) {
    return false;  // an integer of 8 digits half-way between two floats
  }
  height = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(nearest)) |
                                static_cast<std::uint32_t>(negative) << 31);
  return true;
}

bool convert_short_usual_line(const char* text, const char* line_feed, float& height) {
  return convert_short_line(text, line_feed, height);
}

// Eight characters are looked at at once: no branch on how many digits a
// height has, which changes from line to line unpredictably.
bool convert_long_usual_line(const char* text, const char* line_feed, float& height) {
  const char* p = text;
  bool negative = *p == '-';
  p += negative;
  std::uint64_t word = load_word(p);
  int whole = leading_digits(word);
  std::uint64_t mantissa = digits_value(word, whole);
  p += whole;
  int decimals = 0;
  if (*p == '.') {
    ++p;
    word = load_word(p);
    decimals = leading_digits(word);
    mantissa = mantissa * kPowersOfTen[decimals] + digits_value(word, decimals);
    p += decimals;
  }
  // A ninth digit in either run stops short of the line feed too.
  return p == line_feed && whole + decimals > 0 &&
         finish_height(negative, mantissa, decimals, height);
}

bool convert_usual_line(const char* text, const char* line_feed, float& height) {
  return convert_short_usual_line(text, line_feed, height) ||
         convert_long_usual_line(text, line_feed, height);
}

bool parse_usual_height(std::string_view line, float& height, UsualLineConverter convert) {
  constexpr std::size_t kLongest = 1 + 8 + 1 + 8 + 1;
  if (line.empty() || line.size() > kLongest || line.back() != '\n') {
    return false;
  }
  char text[kLongest + 8] = {};
  std::memcpy(text, line.data(), line.size());
  return convert(text, text + line.size() - 1, height);
}

// Inlined into the loop over windows: a call per window costs as much as
// the search itself.
[[gnu::always_inline]] inline std::uint64_t find_line_feeds(const char* p) {
#if defined(__SSE2__)
  // Sixteen bytes compared at once, their results gathered into 16 bits.
  const __m128i line_feeds = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
#else
  return line_feed_mask_by_words(p);
#endif
}

std::uint64_t line_feed_mask(const char* p) { return find_line_feeds(p); }

std::uint64_t line_feed_mask_by_words(const char* p) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    // The eight flag bits of a word gathered into its top byte.
    std::uint64_t flags = bytes_equal_to(load_word(p + 8 * k), '\n') >> 7;
    mask |= ((flags * 0x0102040810204080) >> 56) << (8 * k);
  }
  return mask;
}

// The line feeds of 64 bytes are found first, all at once; each line then
// converts on its own, so that one line's digits need not be worked out
// before the next line can be started on. A window holds at most 64 lines,
// so the room is checked once per window, not once per line.
const char* convert_usual_text(const char* line, const char* end, float* heights, std::size_t room,
                               std::size_t& count) {
  constexpr std::size_t kWindow = 64;
  count = 0;
  if (room < kWindow) {
    return line;
  }
  float* out = heights;
  float* last_window = heights + (room - kWindow);
  while (out <= last_window && end - line >= static_cast<std::ptrdiff_t>(kWindow)) {
    std::uint64_t line_feeds = find_line_feeds(line);
    if (line_feeds == 0) {
      break;  // a line longer than any usual one
    }
    const char* window = line;
    for (; line_feeds != 0; line_feeds &= line_feeds - 1) {
      const char* line_feed = window + std::countr_zero(line_feeds);
      if (!convert_short_line(line, line_feed, *out) &&
          !convert_long_usual_line(line, line_feed, *out)) {
        count = static_cast<std::size_t>(out - heights);
        return line;
      }
      ++out;
      line = line_feed + 1;
    }
  }
  count = static_cast<std::size_t>(out - heights);
  return line;
}

std::size_t convert_usual_lines(LineReader& reader, float* heights, std::size_t room,
                                std::size_t limit) {
  const char* block = reader.block.data();
  std::size_t count = 0;
  const char* stop = convert_usual_text(block + reader.start, block + limit, heights, room, count);
  reader.start = static_cast<std::size_t>(stop - block);
  return count;
}
