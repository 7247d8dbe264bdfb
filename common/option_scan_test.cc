// The scan of an importer's command line, as a table: each row the
// arguments and what the scan hands over for them, in order.
#include "option_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using option_scan::ArgKind;

bool takes_value(std::string_view name) { return name == "--size" || name == "--name"; }

// One scanned argument as a word: "op:NAME", "flag:NAME", "value:NAME=VALUE",
// "missing:NAME", "unwanted:NAME=VALUE".
std::string word(const option_scan::ScannedArg& arg) {
  switch (arg.kind) {
    case ArgKind::operand:
      return "op:" + arg.name;
    case ArgKind::flag:
      return "flag:" + arg.name;
    case ArgKind::valued:
      return "value:" + arg.name + "=" + arg.value;
    case ArgKind::missing_value:
      return "missing:" + arg.name;
    case ArgKind::unwanted_value:
      return "unwanted:" + arg.name + "=" + arg.value;
  }
  return "?";
}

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

TEST(OptionScan, ValueProblemsAreWordedAlike) {
  const std::vector<std::string> args = {"--size=x", "--quiet=1", "f", "--quiet", "--size"};
  option_scan::ArgScan scan{args};
  option_scan::ScannedArg arg;
  std::vector<std::string> problems;
  while (option_scan::next_argument(scan, takes_value, arg)) {
    problems.push_back(option_scan::value_problem(arg));
  }
  EXPECT_EQ(problems, (std::vector<std::string>{"bad value for --size: 'x'",
                                                "option --quiet takes no value", "", "",
                                                "option --size needs a value"}));
}

}  // namespace
