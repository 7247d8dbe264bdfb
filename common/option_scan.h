// The scan of an importer's command line, one argument at a time: what is
// an option and what an operand, "--name=value" split at the first "=", a
// value from the next argument, "--" ending the options. What each option
// means, which combinations are wrong and how a usage error is shown stay
// with the program; the wording of a problem with an option is shared, so
// that every importer says it alike.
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
    case ArgKind::missing_value: return "option " + arg.name + " needs a value";
    case ArgKind::unwanted_value: return "option " + arg.name + " takes no value";
    case ArgKind::valued: return "bad value for " + arg.name + ": '" + arg.value + "'";
    case ArgKind::operand:
    case ArgKind::flag: break;
  }
  return {};
}

// What a command line asks for, where the first "--help" or "--version"
// settles it.
enum class Asked { run, help, version };

struct OneOperandScan {
  Asked asked = Asked::run;
  std::string operand;  // the one operand, for Asked::run
  std::string problem;  // a usage problem, without the program's name; empty: none
};

// How a program names its operand in a usage problem.
struct OperandWords {
  std::string_view more_than_one;  // before the second operand: "more than one file named: "
  std::string_view none;           // "no file named"
};

// The scan of a command line that names exactly one operand: each value
// goes to `set_value(name, value)` (false: a bad value), each other option
// to `set_flag(name)` (false: an unknown option). The first problem ends
// the scan, and so does the first "--help" or "--version", even before the
// operand.
template <typename TakesValue, typename SetValue, typename SetFlag>
OneOperandScan scan_one_operand(const std::vector<std::string>& args, OperandWords words,
                                TakesValue&& takes_value, SetValue&& set_value,
                                SetFlag&& set_flag) {
  OneOperandScan result;
  bool have_operand = false;
  ArgScan scan{args};
  ScannedArg arg;
  while (next_argument(scan, takes_value, arg)) {
    if (arg.kind == ArgKind::operand) {
      if (have_operand) {
        result.problem = std::string(words.more_than_one) + arg.name;
        return result;
      }
      result.operand = arg.name;
      have_operand = true;
    } else if (arg.kind != ArgKind::flag) {
      if (arg.kind != ArgKind::valued || !set_value(arg.name, arg.value)) {
        result.problem = value_problem(arg);
        return result;
      }
    } else if (arg.name == "--help" || arg.name == "--version") {
      result.asked = arg.name == "--help" ? Asked::help : Asked::version;
      return result;
    } else if (!set_flag(arg.name)) {
      result.problem = "unknown option " + arg.name;
      return result;
    }
  }
  if (!have_operand) result.problem = words.none;
  return result;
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
