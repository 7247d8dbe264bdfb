// The scan of an importer's command line, one argument at a time: what is
// an option and what an operand, "--name=value" split at the first "=", a
// value from the next argument, "--" ending the options. What each option
// means, which combinations are wrong and how the program words a usage
// error stay with the program; the texts of the value problems are shared
// so that every importer words them alike.
#pragma once

#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace option_scan {

enum class ArgKind {
  operand,         // a name, "-", or anything after "--"
  flag,            // an option that takes no value, given none
  valued,          // an option that takes a value, with its value
  missing_value,   // an option that takes a value stood last, without one
  unwanted_value,  // an option that takes no value was given one after "="
};

struct ScannedArg {
  ArgKind kind = ArgKind::operand;
  std::string name;   // the operand itself, or the option's name before any "="
  std::string value;  // valued and unwanted_value: the value given
};

// Where the scan stands in the arguments after the program's name.
struct ArgScan {
  const std::vector<std::string>& args;
  std::size_t next = 0;
  bool options_ended = false;  // "--" seen: all that follows is an operand
};

// Moves `scan` past the next argument (and past its value, where that is
// the argument after it) and describes it in `arg`; false when none is
// left. `takes_value(name)` says whether an option takes a value. An
// argument of one character ("-") is an operand; "--" itself is not
// handed over.
template <typename TakesValue>
bool next_argument(ArgScan& scan, TakesValue&& takes_value, ScannedArg& arg) {
  while (scan.next < scan.args.size()) {
    const std::string& text = scan.args[scan.next++];
    if (scan.options_ended || text.size() < 2 || text[0] != '-') {
      arg = {ArgKind::operand, text, {}};
      return true;
    }
    if (text == "--") {
      scan.options_ended = true;
      continue;
    }
    std::size_t equals = text.find('=');
    bool has_value = equals != std::string::npos;
    arg.name = text.substr(0, equals);
    arg.value = has_value ? text.substr(equals + 1) : std::string();
    if (!takes_value(arg.name)) {
      arg.kind = has_value ? ArgKind::unwanted_value : ArgKind::flag;
    } else if (has_value) {
      arg.kind = ArgKind::valued;
    } else if (scan.next == scan.args.size()) {
      arg.kind = ArgKind::missing_value;
    } else {
      arg.kind = ArgKind::valued;
      arg.value = scan.args[scan.next++];
    }
    return true;
  }
  return false;
}

// The usage problem an option stands for, without the program's name:
// "option NAME needs a value", "option NAME takes no value", or, for a
// valued option whose value the program refused, "bad value for NAME:
// 'VALUE'". Empty for an operand or a flag.
inline std::string value_problem(const ScannedArg& arg) {
  switch (arg.kind) {
    case ArgKind::missing_value:
      return "option " + arg.name + " needs a value";
    case ArgKind::unwanted_value:
      return "option " + arg.name + " takes no value";
    case ArgKind::valued:
      return "bad value for " + arg.name + ": '" + arg.value + "'";
    case ArgKind::operand:
    case ArgKind::flag:
      break;
  }
  return {};
}

// A whole value as an integer from 1 to `most`, or nothing: no sign, no
// blank, nothing after the digits, nothing that overflows `Int`.
template <typename Int>
std::optional<Int> positive_integer(std::string_view text,
                                    Int most = std::numeric_limits<Int>::max()) {
  Int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most) {
    return std::nullopt;
  }
  return value;
}

}  // namespace option_scan
