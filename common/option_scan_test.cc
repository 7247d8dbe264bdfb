// The scan of an importer's command line, as a table: each row the
// arguments and what the scan hands over for them, in order.
#include "option_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using option_scan::ArgKind;

// Only "--size" and "--name" take a value, so every other dash argument, "--help", "-q", "--bogus"
// and even "--" split from "--=x", is scanned as a flag or as unwanted_value.
bool takes_value(std::string_view name) { return name == "--size" || name == "--name"; }

// One scanned argument as a word: "op:NAME", "flag:NAME", "value:NAME=VALUE",
// "missing:NAME", "unwanted:NAME=VALUE".
std::string word(const option_scan::ScannedArg& arg) {
  // Each ArgKind has its own case; the "?" after the switch is reached only by a value outside the
  // enum.
  switch (arg.kind) {
    case ArgKind::operand: return "op:" + arg.name;
    case ArgKind::flag: return "flag:" + arg.name;
    case ArgKind::valued: return "value:" + arg.name + "=" + arg.value;
    case ArgKind::missing_value: return "missing:" + arg.name;
    case ArgKind::unwanted_value: return "unwanted:" + arg.name + "=" + arg.value;
  }
  return "?";
}

// Calls next_argument until it returns false, one word per argument handed over: {"--size", "512",
// "f"} gives two words for three arguments, and a bare "--" gives none.
std::vector<std::string> scan_all(const std::vector<std::string>& args) {
  option_scan::ArgScan scan{args};
  option_scan::ScannedArg arg;
  std::vector<std::string> words;
  while (option_scan::next_argument(scan, takes_value, arg)) words.push_back(word(arg));
  return words;
}

struct ScanCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> scanned;
};

// In the case with "--name", "--", the "--" is used up as a value, so options_ended stays false
// and "--size" then takes "-" as its own value.
TEST(OptionScan, HandsOverEachArgumentInOrder) {
  const ScanCase cases[] = {
      {"nothing", {}, {}},
      {"operands and flags", {"a", "--quiet", "b"}, {"op:a", "flag:--quiet", "op:b"}},
      {"a lone dash is an operand", {"-", "-x"}, {"op:-", "flag:-x"}},
      {"an empty argument is an operand", {""}, {"op:"}},
      {"value after =", {"--size=512"}, {"value:--size=512"}},
      {"split at the first =", {"--name=a=b"}, {"value:--name=a=b"}},
      {"empty value after =", {"--size="}, {"value:--size="}},
      {"value from the next argument", {"--size", "512", "f"}, {"value:--size=512", "op:f"}},
      {"the next argument is the value whatever it looks like",
       {"--name", "--", "--size", "-"},
       {"value:--name=--", "value:--size=-"}},
      {"a value option last", {"f", "--size"}, {"op:f", "missing:--size"}},
      {"a flag given a value", {"--quiet=1", "--=x"}, {"unwanted:--quiet=1", "unwanted:--=x"}},
      {"-- ends the options and is not handed over",
       {"--", "--size", "-q", "--"},
       {"op:--size", "op:-q", "op:--"}},
      {"options before -- still scanned", {"-q", "--", "-r"}, {"flag:-q", "op:-r"}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scan_all(c.args), c.scanned) << c.what;
  }
}

// The operand "f" and the flag "--quiet" give empty strings, so there is still one entry per
// argument. "--size=x" is worded as a bad value only because value_problem treats every valued
// argument as one the program refused.
TEST(OptionScan, ValueProblemsAreWordedAlike) {
  const std::vector<std::string> args = {"--size=x", "--quiet=1", "f", "--quiet", "--size"};
  option_scan::ArgScan scan{args};
  option_scan::ScannedArg arg;
  std::vector<std::string> problems;
  while (option_scan::next_argument(scan, takes_value, arg)) {
    problems.push_back(option_scan::value_problem(arg));
  }
  EXPECT_EQ(problems,
            (std::vector<std::string>{"bad value for --size: 'x'", "option --quiet takes no value",
                                      "", "", "option --size needs a value"}));
}

// A one-operand scan as a word: "run:OPERAND", "help", "version" or
// "problem:TEXT". The options are "--size N" (a positive number), "--name X"
// (anything) and the flag "-q"; the flags turned on are listed after "+".
std::string one_operand_word(const std::vector<std::string>& args) {
  // Records the accepted options in scan order. Nothing is added after the first problem, because
  // the scan stops there.
  std::string set;
  option_scan::OneOperandScan scanned = option_scan::scan_one_operand(
      args, {"more than one file named: ", "no .x file named"}, takes_value,
      [&](std::string_view name, const std::string& value) {
        // positive_integer refuses "0", so "--size=0" makes set_value return false and the scan
        // reports "bad value for --size: '0'".
        if (name == "--size" && !option_scan::positive_integer<int>(value)) return false;
        set += std::string(name) + "=" + value + " ";
        return true;
      },
      [&](std::string_view name) {
        if (name != "-q") return false;
        set += "-q ";
        return true;
      });
  // The problem is checked first. A scan that stopped on a problem leaves asked as run, and its
  // operand may be unset.
  if (!scanned.problem.empty()) return "problem:" + scanned.problem;
  if (scanned.asked == option_scan::Asked::help) return "help";
  if (scanned.asked == option_scan::Asked::version) return "version";
  // Each recorded option ends in a space, which is why the expected strings end with a trailing "
  // ".
  return "run:" + scanned.operand + (set.empty() ? "" : " +" + set);
}

struct OneOperandCase {
  std::vector<std::string> args;
  const char* expected;
};

// {"f", "g", "--size=0"} stops at "g" before "--size" is seen. In {"--bogus", "--help"}, the
// unknown flag is reported first. In {"--name", "--help", "f"}, "--help" is only the value of
// "--name". "--help=1" is an unwanted value, not a request.
TEST(OptionScan, OneOperandScanEndsAtTheFirstProblemOrRequest) {
  const OneOperandCase cases[] = {
      {{"f"}, "run:f"},
      {{"-q", "--size=2", "f", "--name", "n"}, "run:f +-q --size=2 --name=n "},
      {{"--", "-q"}, "run:-q"},
      {{""}, "run:"},
      {{}, "problem:no .x file named"},
      {{"-q"}, "problem:no .x file named"},
      {{"f", "g"}, "problem:more than one file named: g"},
      {{"f", "g", "--size=0"}, "problem:more than one file named: g"},
      {{"f", "--size=0", "g"}, "problem:bad value for --size: '0'"},
      {{"f", "--size"}, "problem:option --size needs a value"},
      {{"f", "-q=1"}, "problem:option -q takes no value"},
      {{"f", "--bogus"}, "problem:unknown option --bogus"},
      {{"f", "--help=1"}, "problem:option --help takes no value"},
      {{"--help", "f", "g", "--bogus"}, "help"},
      {{"--version", "--help"}, "version"},
      {{"--bogus", "--help"}, "problem:unknown option --bogus"},
      {{"--", "--help"}, "run:--help"},
      {{"--name", "--help", "f"}, "run:f +--name=--help "},
  };
  for (const OneOperandCase& c : cases) {
    std::string joined;
    // Each argument goes in brackets so that an empty one shows up in a failure message as "[]".
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    EXPECT_EQ(one_operand_word(c.args), c.expected) << joined;
  }
}

// from_chars refuses a leading "+" or blank. For "0x10" it stops at "x", so the end check fails.
// "2147483648" overflows int, and "8193" passes parsing but is above most.
TEST(OptionScan, PositiveIntegerTakesOnlyAWholeNumberInRange) {
  EXPECT_EQ(option_scan::positive_integer<int>("1"), 1);
  EXPECT_EQ(option_scan::positive_integer<int>("2147483647"), 2147483647);
  EXPECT_EQ(option_scan::positive_integer<int>("8192", 8192), 8192);
  for (const char* refused : {"", "0", "-1", "+1", " 1", "1 ", "1x", "0x10", "2147483648", "1.0"}) {
    EXPECT_EQ(option_scan::positive_integer<int>(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(option_scan::positive_integer<int>("8193", 8192), std::nullopt);
}

}  // namespace
