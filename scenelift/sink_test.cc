/*
 * Exercises the output sink through its public calls: words and numbers each followed by a blank,
 * numbers written alike from their made text or from their digits, nested captures that hold text
 * back from standard output, capture growth and its limit, and a refused write. Each test opens a
 * sink on a temporary stream and reads back only what flush_sink has passed to it.
 */
#include "sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "fatal.h"
#include "test_support.h"

namespace {

struct SinkFixture {
  StreamHandle out = temporary_stream();
  OutputSink sink;
  SinkFixture() { open_sink(sink, out.get()); }
  // Flushes first, because text in the block reaches the stream only then; open captures stay
  // unwritten.
  std::string written() {
    flush_sink(sink);
    return read_stream(out.get());
  }
};

// The area is not cleared, so only the first `length` bytes are the capture's text.
std::string text_of(const CaptureBuffer& c) { return std::string(c.bytes.get(), c.length); }

TEST(Sink, WordsAndNumbersEndWithABlank) {
  SinkFixture f;
  put_word(f.sink, "sphere");
  put_number(f.sink, 0.00005);
  put_number(f.sink, 0.000001);
  put_number(f.sink, -0.0);
  put_vector(f.sink, Vector{1, -2.25, 1234567});
  put_newline(f.sink);
  // -0.0 comes out as 0, and 1234567 is rounded to six significant digits.
  EXPECT_EQ(f.written(), "sphere 0.00005 1e-006 0 1 -2.25 1.23457e+006 \n");
}

// A number whose text is made already and one that has only its digits are
// written alike, as their double would be, also where a block fills.
TEST(Sink, NumbersFromTheirTextOrTheirDigits) {
  SinkFixture f;
  std::mt19937_64 random(7);
  std::string expected;
  // Forty thousand pairs of numbers far exceed the 65536-byte block, so both kinds of number are
  // also written where the block fills.
  for (int i = 0; i < 40000; ++i) {
    uint64_t mantissa = random() % 100000000000000;
    int exponent = static_cast<int>(random() % 41) - 20;
    bool negative = random() % 2;
    std::string decimal = negative ? "-" : "";
    decimal.append(std::to_string(mantissa)).append("e").append(std::to_string(exponent));
    Number with_text{}, with_digits{};
    with_text.real = with_digits.real = std::strtod(decimal.c_str(), nullptr);
    char text[kNumberTextSize];
    size_t length = format_number(with_text.real, text);
    std::memcpy(with_text.text, text, sizeof with_text.text);
    with_text.length = static_cast<uint8_t>(length);
    SixDigits six;
    // A number round_decimal does not round is left out of both the sink and `expected`.
    if (!round_decimal(mantissa, exponent, six)) continue;
    with_digits.digits = {six, negative};
    put_number(f.sink, with_text);
    put_number(f.sink, with_digits);
    expected.append(text, length).append(" ").append(text, length).append(" ");
  }
  EXPECT_EQ(f.written(), expected);
}

TEST(Sink, CapturedTextReachesOutputOnlyThroughItsCaller) {
  SinkFixture f;
  put_text(f.sink, "<");
  begin_capture(f.sink);
  put_text(f.sink, "a");
  begin_capture(f.sink);
  put_number(f.sink, 2);
  CaptureBuffer inner = end_capture(f.sink);
  EXPECT_EQ(text_of(inner), "2 ");
  put_bytes(f.sink, inner.bytes.get(), inner.length);  // into the outer capture
  put_char(f.sink, 'c');
  // Only the "<" written before the outer capture opened has reached the stream.
  EXPECT_EQ(f.written(), "<");
  CaptureBuffer outer = end_capture(f.sink);
  EXPECT_EQ(text_of(outer), "a2 c");
  put_text(f.sink, ">");
  EXPECT_EQ(f.written(), "<>");
}

TEST(Sink, CaptureGrowsAndKeepsEveryCharacterInOrder) {
  SinkFixture f;
  begin_capture(f.sink);
  std::string text;
  // 1048590 characters plus the terminator byte outgrow the first 262144 bytes three doublings
  // over, ending at 2097152.
  for (int i = 0; i < 262144 * 2 + 7; ++i) text += static_cast<char>('a' + i % 26);
  for (char ch : text) put_char(f.sink, ch);
  put_bytes(f.sink, text.data(), text.size());
  EXPECT_EQ(text_of(end_capture(f.sink)), text + text);
}

// The limit stands in for the real one, 2^30 bytes, which a test cannot
// afford: the characters and one byte more must fit.
TEST(Sink, CaptureBeyondItsLimitFailsTheRun) {
  SinkFixture f;
  f.sink.capture_limit = 524288;
  begin_capture(f.sink);
  std::string text(524287, 'x');
  // 524287 characters and the terminator byte need exactly 524288 bytes, which the limit still
  // allows.
  put_bytes(f.sink, text.data(), text.size());
  try {
    put_char(f.sink, 'y');
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "realloc failed!\n");
    EXPECT_EQ(failure.status, kStatusCaptureCannotGrow);
  }
}

TEST(Sink, FailedWriteIsReported) {
  StreamHandle full = open_stream("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  OutputSink sink;
  open_sink(sink, full.get());
  // With the block empty, 200000 bytes go straight to /dev/full, so put_bytes itself throws before
  // flush_sink runs.
  std::string text(200000, 'x');
  try {
    put_bytes(sink, text.data(), text.size());
    flush_sink(sink);
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "scenelift: write: No space left on device\n");
    EXPECT_EQ(failure.status, kStatusFailure);
  }
  // Set before the throw, so the caller can tell that standard output failed.
  EXPECT_TRUE(sink.write_failed);
}

}  // namespace
