// The reader against the C library's own sscanf("%f%n") and sscanf("%d%n"):
// the same success or failure, the same value bits, the same characters
// consumed.
#include "number_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "test_support.h"

namespace facetor {
namespace {

// One reading reduced to a value that the C library side and the reader side can both produce, so
// that a single EXPECT_EQ checks success, value and position together through the defaulted
// comparison of all three fields.
struct Outcome {
  int converted;  // 1 number, 0 no number, -1 end of input
  // The raw bits, not the float, so that -0 differs from 0 and a NaN equals itself; integers are
  // stored as their two's complement bits.
  std::uint32_t bits;
  // On the library side the count from %n of the text passed in; on the reader side
  // bytes_consumed, counted from the start of the whole input. Both are zero when nothing
  // converts.
  std::uint64_t consumed;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{converted " << o.converted << ", bits 0x" << std::hex << o.bits << std::dec
            << ", consumed " << o.consumed << "}";
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Outcome library_float(const std::string& text) {
  float value = 0;
  int consumed = 0;
  // sscanf returns EOF, a negative value, when only whitespace or nothing is left ("" or "   "
  // give -1), and 0 when the text there does not convert ("x"). %n is stored only after a
  // successful conversion, so consumed is used only then.
  int converted = std::sscanf(text.c_str(), "%f%n", &value, &consumed);
  if (converted != 1) return Outcome{converted < 0 ? -1 : 0, 0, 0};
  return Outcome{1, bits_of(value), static_cast<std::uint64_t>(consumed)};
}

// end_of_input maps to the library's -1. not_a_number, out_of_range and read_error all map to 0,
// which is how sscanf reports a failed conversion.
Outcome outcome_of(NumberReader& reader, ReadResult result, float value) {
  if (result == ReadResult::end_of_input) return Outcome{-1, 0, 0};
  if (result != ReadResult::number) return Outcome{0, 0, 0};
  return Outcome{1, bits_of(value), bytes_consumed(reader)};
}

Outcome next_float(NumberReader& reader) {
  float value = 0;
  ReadResult result = read_float(reader, value);
  return outcome_of(reader, result, value);
}

Outcome our_float(const std::string& text) {
  NumberReader reader = make_text_reader(text);
  return next_float(reader);
}

Outcome library_int(const std::string& text) {
  int value = 0;
  int consumed = 0;
  int converted = std::sscanf(text.c_str(), "%d%n", &value, &consumed);
  if (converted != 1) return Outcome{converted < 0 ? -1 : 0, 0, 0};
  return Outcome{1, static_cast<std::uint32_t>(value), static_cast<std::uint64_t>(consumed)};
}

Outcome next_int(NumberReader& reader) {
  std::int32_t value = 0;
  // Goes through read_usual_int, so both its word-at-a-time path and its fallback to read_int are
  // compared.
  ReadResult result = read_usual_int(reader, value);
  if (result == ReadResult::end_of_input) return Outcome{-1, 0, 0};
  if (result != ReadResult::number) return Outcome{0, 0, 0};
  return Outcome{1, static_cast<std::uint32_t>(value), bytes_consumed(reader)};
}

Outcome our_int(const std::string& text) {
  NumberReader reader = make_text_reader(text);
  return next_int(reader);
}

TEST(ReadFloat, TrickyTextsReadAsTheCLibraryReadsThem) {
  const char* texts[] = {
      "0",
      "-0",
      "+0",
      "1",
      "-1",
      "+1.5",
      ".5",
      "5.",
      "-.5",
      "0.1",
      "3.14159265358979",
      "0.70710678",
      "-0.70710678118654752440",
      "1e10",
      "1E-3",
      "1e-45",
      "1e-46",
      "1e-50",
      "1.4e-45",
      "7e-46",
      "1e38",
      "3.4028235e38",
      "3.4028236e38",
      "1e39",
      "-1e50",
      "16777217",
      "16777216.5",
      "0.000000059604644775390625",
      "1.00000005960464477539062",
      "1.0000000596046447753906251",
      "0.1e-37",
      "1.17549435e-38",
      "9007199254740993",
      "123456789012345678901234567890",
      "0.00000000000000000000000000000000012345678",
      "1e",
      "1e+",
      "1e-",
      "1ex",
      "1E+x",
      "0e",
      "4e5e6",
      "1.2.3",
      "1..2",
      "1e5.5",
      "00012",
      ".",
      "-",
      "+",
      "-.",
      "-.e1",
      ".e5",
      "e5",
      "+-1",
      "-+1",
      "- 1",
      "x",
      "",
      "   ",
      " \t\n\v\f\r 7",
      "0x",
      "-0x",
      "0xg",
      "0x1",
      "0X1.8P1",
      "0x1p",
      "0x1p3",
      "0x1p-3",
      "0x.8",
      "0x.p1",
      "0x1.",
      "0xp1",
      "0x1pz",
      "0x1e",
      "0x1fffffep-24",
      "0x1.fffffep127",
      "0x1p128",
      "0x1p-150",
      "inf",
      "INF",
      "-inf",
      "+Inf",
      "infinity",
      "-INFINITY",
      "infinityx",
      "infin",
      "infx",
      "in",
      "i",
      "nan",
      "NaN",
      "-nan",
      "+nan",
      "nan(",
      "nan(abc)",
      "nanx",
      "na",
      "n",
      "1p3",
      "2.5f",
      "12,5",
      "1e0000000000000001",
      "1e99999999999999999999",
      "1e-99999999999999999999",
      "0e99999999999999",
      "0.0000001e+7",
      "100000000000000000000000000000000000000000000000000e-50",
  };
  // The quoted text in the message shows empty and whitespace-only inputs.
  for (const char* text : texts)
    EXPECT_EQ(our_float(text), library_float(text)) << "\"" << text << "\"";
}

TEST(ReadInt, TrickyTextsReadAsTheCLibraryReadsThem) {
  const char* texts[] = {
      "0",    "-0",  "+7",   "12",         "-12",         " 0009", "000000000000000000000000042",
      "12.5", "1e3", "0x10", "-",          "+",           "+-1",   "- 1",
      "x",    "",    "  \n", "2147483647", "-2147483648", "3abc",  "\t-5\n"};
  for (const char* text : texts)
    EXPECT_EQ(our_int(text), library_int(text)) << "\"" << text << "\"";
}

// Checked without the library, which has no out-of-range result of its own. "4294967297" is 2^32 +
// 1, which would wrap to 1 if truncated to 32 bits.
TEST(ReadInt, ValuesOutsideThirtyTwoBitsAreOutOfRange) {
  for (const char* text : {"2147483648", "-2147483649", "99999999999999999999999", "4294967297"}) {
    NumberReader reader = make_text_reader(text);
    std::int32_t value = 0;
    EXPECT_EQ(read_int(reader, value), ReadResult::out_of_range) << text;
  }
}

TEST(ReadInt, RandomValuesAgreeWithTheCLibrary) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 100000; ++k) {
    auto value = static_cast<std::int32_t>(random());
    // An arithmetic right shift by 0 to 31 places spreads the lengths, from ten digits down to 0
    // or -1.
    std::string text = std::to_string(value >> (random() % 32));
    if (random() % 4 == 0) text = "+" + text;
    if (random() % 4 == 0) text = " \n\t" + text + "x";
    // A sign already present is dropped before "-00" is put in front, so "+123" becomes "-00123".
    // A text that starts with whitespace keeps it, and "-00" in front of blanks reads as zero.
    if (random() % 4 == 0) text = "-00" + text.substr(text[0] == '-' || text[0] == '+');
    ASSERT_EQ(our_int(text), library_int(text)) << text;
    ASSERT_EQ(our_int(text + " "), library_int(text + " ")) << text;
    // With more text buffered behind it, read a word at a time.
    std::string more_after = text + (k % 2 == 0 ? " " : "\n") + "1 2 3 4 5 6 7 8 9\n";
    // The extra line leaves more than 16 bytes buffered behind the number, so read_usual_int can
    // take its word path. The bare text is too short for it.
    ASSERT_EQ(our_int(more_after), library_int(more_after)) << text;
    // A single whitespace character still allows the word path. Two ("  " or "\r\n") send the
    // reading to read_int.
    for (const char* before : {" ", "\n", "\t", "  ", "\r\n"}) {
      ASSERT_EQ(our_int(before + more_after), library_int(before + more_after)) << text;
    }
  }
}

// Texts of random float values in every notation printf has.
std::string random_float_text(std::mt19937_64& random) {
  // Any 32-bit pattern, including infinities, NaNs and subnormals; it is widened to double for
  // printf.
  std::uint32_t bits = static_cast<std::uint32_t>(random());
  float f;
  std::memcpy(&f, &bits, sizeof f);
  double value = f;
  char text[512];
  switch (random() % 6) {
    case 0: std::snprintf(text, sizeof text, "%.9g", value); break;
    case 1: std::snprintf(text, sizeof text, "%.6f", value); break;
    case 2: std::snprintf(text, sizeof text, "%e", value); break;
    // %a gives hexadecimal texts such as "0x1.8p+1". %.9g gives enough digits to name each float
    // exactly.
    case 3: std::snprintf(text, sizeof text, "%a", value); break;
    case 4:
      std::snprintf(text, sizeof text, "%.*g", static_cast<int>(random() % 20) + 1, value);
      break;
    default: {
      // Plain decimals with few digits, the usual content of mesh files.
      double small = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                     std::pow(10.0, static_cast<double>(random() % 9));
      // An integer in [-1000000, 1000000] divided by 10^0 to 10^8 and printed with 0 to 9
      // decimals.
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 10), small);
    }
  }
  return text;
}

TEST(ReadFloat, RandomValuesAgreeWithTheCLibrary) {
  std::mt19937_64 random(11);
  for (int k = 0; k < 200000; ++k) {
    std::string text = random_float_text(random);
    ASSERT_EQ(our_float(text), library_float(text)) << text;
    // A blank after the number, as in real files, takes the quicker path.
    std::string blank_after = text + (k % 2 == 0 ? " " : "\n");
    ASSERT_EQ(our_float(blank_after), library_float(blank_after)) << text;
    // With more text buffered behind it, read a word at a time.
    std::string more_after = blank_after + "1 2 3 4 5 6 7 8 9\n";
    ASSERT_EQ(our_float(more_after), library_float(more_after)) << text;
  }
}

// Decimal texts of numbers exactly halfway between two floats, and just
// beside them: where rounding twice would go wrong.
TEST(ReadFloat, HalfwayValuesRoundAsTheCLibraryRounds) {
  std::mt19937_64 random(13);
  for (int k = 0; k < 50000; ++k) {
    float low;
    // The mask clears the sign bit and the lowest exponent bit, so the exponent field is at most
    // 0xFE and low is a positive finite float.
    std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x7F7FFFFF;
    std::memcpy(&low, &bits, sizeof low);
    float high = std::nextafter(low, INFINITY);
    double halfway = (static_cast<double>(low) + static_cast<double>(high)) / 2;
    char text[1200];
    // 8 to 37 significant digits: shorter texts round away from the halfway point, while longer
    // ones reach it or come close.
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(random() % 30) + 8, halfway);
    std::string exact = text;
    for (const std::string& candidate :
         {exact, exact + "1", exact + "0000000000000000000001", exact + " ", exact + "1 "}) {
      // After an 'e' the appended digits would extend the exponent instead, so only the exact text
      // is kept.
      if (candidate.find('e') != std::string::npos && candidate != exact) continue;
      ASSERT_EQ(our_float(candidate), library_float(candidate)) << candidate;
      std::string more_after = candidate + " 1 2 3 4 5 6 7 8 9\n";
      ASSERT_EQ(our_float(more_after), library_float(more_after)) << more_after;
    }
  }
}

TEST(ReadFloat, RandomTextsAgreeWithTheCLibrary) {
  // Characters of every "%f" form, so short random strings hit partial forms such as "0x.", "infi"
  // or "nan(".
  const std::string alphabet = "0123456789+-.eEpPxXaAbfFiInNtTyY() \n";
  std::mt19937_64 random(17);
  for (int k = 0; k < 300000; ++k) {
    std::string text;
    std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(our_float(text), library_float(text)) << "\"" << text << "\"";
    // Sixteen trailing blanks leave enough bytes buffered for the reader's quicker paths, and the
    // same text also exercises the integer reader.
    std::string more_after = text + "                ";
    ASSERT_EQ(our_float(more_after), library_float(more_after)) << "\"" << text << "\"";
    ASSERT_EQ(our_int(more_after), library_int(more_after)) << "\"" << text << "\"";
  }
}

// Feeds text through a pipe from another thread in pieces of 1 to 7 bytes,
// so that reads return less than the buffer could take and numbers are
// split between reads.
struct PipeFeeder {
  TestPipe pipe;
  // Declared after pipe, so the pipe exists before the thread starts writing to it.
  std::thread writer;

  explicit PipeFeeder(std::string text)
      : writer([this, text = std::move(text)] {
          // Ignoring SIGPIPE makes a write to a closed read end fail instead of ending the
          // process. This setting applies to the whole process.
          std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early ends the writing
          // Piece sizes run 1, 2, …, 7 and then back to 1, since 7 % 7 + 1 is 1.
          for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 7 + 1)
            if (!write_all(pipe.write_end, std::string_view(text).substr(at, piece))) break;
          pipe.close_write();
        }) {}
  ~PipeFeeder() {
    // Closing the read end first makes a writer blocked on a full pipe fail and stop, so join
    // cannot wait forever.
    pipe.close_read();
    writer.join();
  }
};

// The C library's outcomes reading text number after number, each with the
// bytes consumed from the start of the text.
std::vector<Outcome> library_sequence(const std::string& text,
                                      Outcome (*library)(const std::string&)) {
  std::vector<Outcome> sequence;
  for (std::size_t at = 0;;) {
    // Each call sees only the rest of the text, and its consumed count is relative to that rest.
    // The running total turns it into a count from the start, matching bytes_consumed.
    Outcome next = library(text.substr(at));
    // The sequence ends at the first reading that does not convert.
    if (next.converted != 1) return sequence;
    at += next.consumed;
    next.consumed = at;
    sequence.push_back(next);
  }
}

// Reading text through buffers of many sizes, and through a pipe in small
// pieces, gives the expected outcomes and then the end of the input.
void expect_however_read(const std::string& text, Outcome (*next)(NumberReader&),
                         const std::vector<Outcome>& expected) {
  auto expect_sequence = [&](NumberReader& reader, const std::string& how) {
    for (const Outcome& want : expected) ASSERT_EQ(next(reader), want) << how;
    // After the expected numbers, the next reading must report the end of the input.
    EXPECT_EQ(next(reader).converted, -1) << how;
  };
  // A buffer of 1 byte must grow for every number longer than one byte. The odd sizes put number
  // boundaries at varying points in the buffer.
  for (std::size_t buffer_size : {1, 64, 65, 100, 333, 4096}) {
    NumberReader reader = make_number_reader(input_from_text(text), buffer_size);
    expect_sequence(reader, "buffer " + std::to_string(buffer_size));
  }
  PipeFeeder feeder(text);
  NumberReader reader = make_number_reader(input_from_fd(feeder.pipe.read_end), 64);
  // An input from a pipe can block on a read, so the reader must be marked as one that may wait.
  EXPECT_TRUE(reader.may_wait);
  expect_sequence(reader, "through a pipe");
}

TEST(ReadFloat, NumbersAcrossBufferBoundariesReadLikeOneText) {
  std::mt19937_64 random(19);
  std::string text;
  for (int k = 0; k < 3000; ++k) {
    text += random_float_text(random);
    text += k % 7 == 0 ? "\r\n" : " ";
    // A 272-byte number every 500 items, longer than the buffers of 1 to 100 bytes, so those
    // buffers must grow mid-number.
    if (k % 500 == 0) text += std::string(150, '1') + "." + std::string(120, '0') + "5 ";
  }
  std::vector<Outcome> expected = library_sequence(text, library_float);
  // 3000 random numbers plus the 6 long ones added at k = 0, 500, …, 2500.
  ASSERT_EQ(expected.size(), 3006u);
  expect_however_read(text, next_float, expected);
}

TEST(ReadInt, NumbersAcrossBufferBoundariesReadLikeOneText) {
  std::mt19937_64 random(23);
  std::string text;
  for (int k = 0; k < 3000; ++k) {
    auto value = static_cast<std::int32_t>(random());
    text += std::to_string(value >> (random() % 32));
    text += k % 7 == 0 ? "\r\n" : " ";
    // 150 leading zeros exceed the seven digits of the word path, which forces read_int. Each
    // insertion adds two numbers.
    if (k % 500 == 0) text += std::string(150, '0') + "123456789 -0000000001 ";
  }
  std::vector<Outcome> expected = library_sequence(text, library_int);
  // 3000 random numbers plus two from each of the 6 insertions.
  ASSERT_EQ(expected.size(), 3012u);
  expect_however_read(text, next_int, expected);
}

TEST(ReadFloat, VeryLongNumberFromAStream) {
  std::string digits = "0." + std::string(100000, '3') + "e1";
  // The 100004-character number is far past the 64-byte buffer, and the 2 after it must still be
  // found.
  std::string text = "  " + digits + " 2";
  NumberReader reader = make_number_reader(input_from_text(text), 64);
  float value = 0;
  ASSERT_EQ(read_float(reader, value), ReadResult::number);
  // Compared with strtof on the same digits, since the whole text is one number.
  EXPECT_EQ(value, std::strtof(digits.c_str(), nullptr));
  ASSERT_EQ(read_float(reader, value), ReadResult::number);
  EXPECT_EQ(value, 2.0f);
}

TEST(ReadInt, ReadErrorIsReportedWithItsCause) {
  // Reading from a directory descriptor fails, and the test expects EISDIR as the cause.
  int directory = open("/", O_RDONLY);
  ASSERT_GE(directory, 0);
  NumberReader reader = make_number_reader(input_from_fd(directory));
  std::int32_t value = 0;
  EXPECT_EQ(read_int(reader, value), ReadResult::read_error);
  EXPECT_EQ(reader.read_errno, EISDIR);
  close(directory);
}

}  // namespace
}  // namespace facetor
