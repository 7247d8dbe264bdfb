/*
 * Checks the scanner through a helper that scans a whole string to its end and records what each
 * token describes as, the "file:line" position after it, and what the scanner copied into its
 * owner's text. The helper also checks every real's text, whether made while scanning or rebuilt
 * from its digits, against format_number of its value. The tests then compare these records with
 * expected lists for token choice, real conversion, line markers, positions, copying of tabs and
 * comments, long tokens, and the fatal failures.
 */
#include "scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fatal.h"
#include "grammar.hh"
#include "number_format.h"
#include "test_support.h"

namespace {

// Only SPHERE, UP, BOX and DEFINE get names, so any other keyword kind would print as its kind
// cast to a character; the cases below use only these four.
std::string describe(int kind, const SemanticValue& value) {
  static const std::map<int, std::string> keywords = {
      {SPHERE, "SPHERE"}, {UP, "UP"}, {BOX, "BOX"}, {DEFINE, "DEFINE"}};
  char number[64];
  switch (kind) {
    case 0: return "END";
    case FLOAT:
      // %.17g prints enough digits to tell any two doubles apart, so these strings compare reals
      // exactly.
      std::snprintf(number, sizeof number, "%.17g", value.real);
      return std::string("FLOAT ") + number;
    case INTEGER: return "INTEGER " + std::to_string(value.integer);
    case NAME: return std::string("NAME ") + value.text;
    case HASHLINE: return std::string("HASHLINE ") + value.text;
  }
  if (keywords.count(kind)) return keywords.at(kind);
  return std::string("'") + static_cast<char>(kind) + "'";
}

struct Scan {
  std::vector<std::string> tokens;
  std::vector<std::string> positions;  // "FILE:LINE" that messages would name after each token
  std::string output;                  // what the scanner copied by itself
  // The scanner sits on the heap because its cursor, marker, token and limit point into its own
  // area; moving a Scan moves only the pointer and leaves those addresses valid.
  std::unique_ptr<Scanner> scanner = std::make_unique<Scanner>();
};

Scan scan(const std::string& input) {
  Scan result;
  StreamHandle in = stream_holding(input);
  Scanner& s = *result.scanner;
  // Only `copied` is set: no hand_off is called, and wake_fd stays -1, so waiting for input is
  // never stopped.
  open_scanner(s, in.get(), "stdin", ScannerOwner{&result.output});
  for (;;) {
    // Toggled before each token, so over a run consecutive tokens alternate between the two ways
    // of making a real's text.
    s.make_texts = !s.make_texts;  // a real with its text made, the next with its digits
    int kind = next_token(s);
    result.tokens.push_back(describe(kind, s.token_value));
    if (kind == FLOAT) {  // the text made while scanning, or from its digits, is the value's own
      char text[kNumberTextSize], made[kNumberTextSize];
      const Number& n = s.number;
      size_t length = n.length;
      // A nonzero length means the text was made while scanning; otherwise only the digits were
      // kept, which the check below allows only when make_texts was false for this token.
      if (length != 0) {
        std::memcpy(made, n.text, length);
      } else {
        EXPECT_FALSE(s.make_texts) << input;
        length = write_six_digits(n.digits.six, n.digits.negative, made);
      }
      EXPECT_EQ(n.real, s.token_value.real);
      EXPECT_EQ(std::string(made, length),
                std::string(text, format_number(s.token_value.real, text)))
          << input;
    }
    // Pushed for END as well, so each positions list has one entry per token including the end.
    result.positions.push_back(s.current_file_name + ":" + std::to_string(s.current_line));
    if (kind == 0) break;
  }
  // A second call after the end must not read past it or fail.
  EXPECT_EQ(next_token(s), 0) << "end of input is returned again";
  return result;
}

using Tokens = std::vector<std::string>;

TEST(Scanner, LongestMatchThenEarliestRule) {
  struct Case {
    const char* input;
    Tokens tokens;
  };
  // Notable cases: 4294967297 wraps to 1 (2^32 + 1), "1e" falls back to an integer and a name,
  // "a-1" is one name, a carriage return is dropped inside a name, and byte 26 ends the text so
  // the second box is never read.
  const Case cases[] = {
      {"", {"END"}},
      {"sphere spheres Sphere SPHERE",
       {"SPHERE", "NAME spheres", "NAME Sphere", "NAME SPHERE", "END"}},
      {"up upper box boxes", {"UP", "NAME upper", "BOX", "NAME boxes", "END"}},
      {"-3 - 3", {"INTEGER -3", "'-'", "INTEGER 3", "END"}},
      {"2e3 2E+03 2.e3 .5e-1",
       {"FLOAT 2000", "FLOAT 2000", "FLOAT 2000", "FLOAT 0.050000000000000003", "END"}},
      {"1e", {"INTEGER 1", "NAME e", "END"}},
      {"1.5e+", {"FLOAT 1.5", "NAME e", "'+'", "END"}},
      {"a-1 1-a", {"NAME a-1", "INTEGER 1", "'-'", "NAME a", "END"}},
      {"1-2 +.5 12 12.", {"INTEGER 1", "INTEGER -2", "FLOAT 0.5", "INTEGER 12", "FLOAT 12", "END"}},
      {"1.5.2 .x _a",
       {"FLOAT 1.5", "FLOAT 0.20000000000000001", "'.'", "NAME x", "'_'", "NAME a", "END"}},
      {"/tmp/x.pic / a/*b", {"NAME /tmp/x.pic", "NAME /", "NAME a/", "'*'", "NAME b", "END"}},
      {"4294967297 -2147483648", {"INTEGER 1", "INTEGER -2147483648", "END"}},
      {"1e999 -1e-999", {"FLOAT inf", "FLOAT -0", "END"}},
      {"0.1 123456789012345.6 1.7976931348623157e308 4.9e-324 00012.5000e-2 1e22 1e23",
       {"FLOAT 0.10000000000000001", "FLOAT 123456789012345.59", "FLOAT 1.7976931348623157e+308",
        "FLOAT 4.9406564584124654e-324", "FLOAT 0.125", "FLOAT 1e+22",
        "FLOAT 9.9999999999999992e+22", "END"}},
      {"ab\rcd\r\n", {"NAME abcd", "END"}},
      {"define\x01", {"DEFINE", "'\x01'", "END"}},
      {"box\x1a box", {"BOX", "END"}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.input).tokens, c.tokens) << c.input;
}

// Scans `input`, the `texts` apart by white space, and checks every token is
// the real strtod reads from its text.
void expect_reals_as_strtod_reads_them(const std::vector<std::string>& texts,
                                       const std::string& input) {
  Scan s = scan(input);
  // The extra token is the END that closes every scan.
  ASSERT_EQ(s.tokens.size(), texts.size() + 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "FLOAT %.17g", std::strtod(texts[i].c_str(), nullptr));
    ASSERT_EQ(s.tokens[i], expected) << texts[i];
  }
}

// Reals convert exactly as the C library's strtod reads them.
TEST(Scanner, RealsMatchTheCLibrary) {
  std::mt19937_64 random(5);
  std::vector<std::string> texts;
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    // The loop runs at least once, so each text has a digit before the point, and the point always
    // makes it a real.
    for (int d = static_cast<int>(random() % 20); d >= 0; --d)
      text += static_cast<char>('0' + random() % 10);
    text += ".";
    for (int d = static_cast<int>(random() % 20); d > 0; --d)
      text += static_cast<char>('0' + random() % 10);
    if (random() % 3 == 0)
      text.append("e").append(std::to_string(static_cast<int>(random() % 80) - 40));
    texts.push_back(text);
    input += text + " ";
  }
  expect_reals_as_strtod_reads_them(texts, input);
}

// The usual reals, few digits on either side of the point, with and
// without exponents, convert exactly as strtod reads them too.
TEST(Scanner, ShortRealsMatchTheCLibrary) {
  std::mt19937_64 random(6);
  std::vector<std::string> texts;
  std::string input;
  for (int i = 0; i < 50000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int whole = static_cast<int>(random() % 10);
    int decimals = static_cast<int>(random() % 10);
    // Leaves at least one digit, so the text is never just a point or a sign.
    if (whole == 0 && decimals == 0) whole = 1;
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
    if (decimals > 0 || random() % 2) text += ".";
    for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
    // A text without a point would scan as an integer, so it gets an exponent, which makes it a
    // real.
    if (text.find('.') == std::string::npos || random() % 3 == 0) {  // a real, not an integer
      const char* signs[] = {"", "-", "+"};
      text.append(random() % 2 ? "e" : "E").append(signs[random() % 3]);
      // One exponent in eight reaches up to 99999, so overflow to infinity and underflow to zero
      // are compared with strtod as well.
      text.append(std::to_string(random() % 8 == 0 ? random() % 100000 : random() % 40));
    }
    texts.push_back(text);
    input += text + (random() % 2 ? " " : "\n");
  }
  expect_reals_as_strtod_reads_them(texts, input);
}

// What a line marker gives takes effect on the line after it; here the
// scanning point after the last line end shows it.
TEST(Scanner, HashLinesSetThePosition) {
  Scan s = scan("# 7 \"a.old\" 2\n");
  // The HASHLINE text is everything after '#', so the space that follows '#' gives two spaces
  // after the kind.
  EXPECT_EQ(s.tokens, (Tokens{"HASHLINE  7 \"a.old\" 2", "END"}));
  EXPECT_EQ(s.scanner->line, 7u);
  EXPECT_EQ(s.scanner->file_name, "a.old");

  struct Case {
    const char* input;
    int line;
    const char* file;
  };
  const Case cases[] = {
      {"# 3 \"\"\n", 3, "stdin"},        {"#\t-4\t\"\n", -4, "stdin"},
      {"# 5 x \"y\"\n", 5, "stdin"},     {"# 12 foo\n", 12, "stdin"},
      {"# 12 \"\"\n", 12, "stdin"},      {"#\n", 2, "stdin"},
      {"#define ENDCAPS\n", 2, "stdin"}, {"# line 9 \"f\"\n", 2, "stdin"},
      {"# 2 \"a\"\n# \n# 8\n", 8, "a"},  {"# 2 \"a\"", 1, "stdin"},
  };
  for (const Case& c : cases) {
    Scan r = scan(c.input);
    // The cast turns the 64-bit line back to the 32-bit value a marker sets, so -4 compares as -4.
    EXPECT_EQ(static_cast<int32_t>(r.scanner->line), c.line) << c.input;
    EXPECT_EQ(r.scanner->file_name, c.file) << c.input;
  }
}

// Messages name the file and line of the last token returned: line ends
// between tokens, inside comments and after '#' lines count; carriage
// returns do not; end of input keeps the last token's position.
TEST(Scanner, TokensKnowTheirLine) {
  struct Case {
    const char* input;
    Tokens positions;
  };
  const Case cases[] = {
      {"up\nup\n\n up\n\n", {"stdin:1", "stdin:2", "stdin:4", "stdin:4"}},
      {"/* a\nb\n*/ up\tup", {"stdin:3", "stdin:3", "stdin:3"}},
      {"up\r\nup\r up", {"stdin:1", "stdin:2", "stdin:2", "stdin:2"}},
      {"# 12 \"a.old\"\nup\nup", {"stdin:1", "a.old:12", "a.old:13", "a.old:13"}},
      {"# 5\n# 7 \"b\"\nup", {"stdin:1", "stdin:5", "b:7", "b:7"}},
      {"up\n# 9 \"c\"\n", {"stdin:1", "stdin:2", "stdin:2"}},
      {"#define X\nup", {"stdin:1", "stdin:2", "stdin:2"}},
      // Counting on from the largest marker value stays exact.
      {"# 2147483647\n\nup", {"stdin:1", "stdin:2147483648", "stdin:2147483648"}},
      {"# 2147483647\n/*\n\n*/\nup", {"stdin:1", "stdin:2147483650", "stdin:2147483650"}},
      {"# -2\n\n\n\nup", {"stdin:1", "stdin:1", "stdin:1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.input).positions, c.positions) << c.input;
}

TEST(Scanner, HashOnlyAtLineStart) {
  EXPECT_EQ(scan("#define ENDCAPS\n#").tokens,
            (Tokens{"HASHLINE define ENDCAPS", "HASHLINE ", "END"}));
  // After a space or a comment the '#' is no longer at line start, so it is a plain character
  // token.
  EXPECT_EQ(scan(" # 7").tokens, (Tokens{"'#'", "INTEGER 7", "END"}));
  EXPECT_EQ(scan("/* c */# 7").tokens, (Tokens{"'#'", "INTEGER 7", "END"}));
  EXPECT_EQ(scan("box\n#x").tokens, (Tokens{"BOX", "HASHLINE x", "END"}));
}

TEST(Scanner, TabsAndCommentsAreCopiedAsPassed) {
  struct Case {
    const char* input;
    const char* output;
    Tokens tokens;
  };
  const Case cases[] = {
      {"up\t up", "\t", {"UP", "UP", "END"}},
      {"/* a **/up", "/* a **/\n", {"UP", "END"}},
      {"/* x * y */", "/* x * y */\n", {"END"}},
      {"/* a /* b */ c", "/* a /* b */\n", {"NAME c", "END"}},
      {"/*\tmulti\nline*/", "/*\tmulti\nline*/\n", {"END"}},
      {"/* open", "/* open\n", {"END"}},
  };
  for (const Case& c : cases) {
    Scan s = scan(c.input);
    EXPECT_EQ(s.output, c.output) << c.input;
    EXPECT_EQ(s.tokens, c.tokens) << c.input;
  }
}

TEST(Scanner, LongTokens) {
  std::string longest = std::string(kLongestToken, 'n');
  // The prefixes place the longest token at different offsets in the area, including 11000, where
  // it must move to the front before the next read fits.
  for (const std::string& prefix :
       {std::string(), std::string(5000, ' '), std::string(11000, ' ')}) {
    EXPECT_EQ(scan(prefix + longest + " up").tokens, (Tokens{"NAME " + longest, "UP", "END"}));
  }
  try {
    // 20000 exceeds kLongestToken, the 12287-character limit on a token that can move.
    scan(std::string(20000, 'n'));
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "flex input buffer overflowed\n");
    EXPECT_EQ(failure.status, 1);
  }
}

TEST(Scanner, LongCommentsAndHashLinesStream) {
  std::string body(1000000, 'c');
  // A million characters, far beyond the area, still arrive whole, so comments and '#' lines are
  // streamed rather than held as one token.
  EXPECT_EQ(scan("/*" + body + "*/up").output, "/*" + body + "*/\n");
  EXPECT_EQ(scan("#" + body + "\nup").tokens, (Tokens{"HASHLINE " + body, "UP", "END"}));
}

TEST(Scanner, NulByteStopsTheScanner) {
  try {
    scan(std::string("ab\0", 3));
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "no match in flex scanner - possible NULL in input\n");
  }
}

}  // namespace
