/*
 * Turns the words after the program name into ViewOptions. option_scan sorts each word into an
 * operand, a flag or a valued option, using takes_value to know which options consume the next
 * word. Words are handled in order. The first error, --help or --version returns at once and
 * ignores the words after it.
 */
#include "options.h"

#include "option_scan.h"

const char* const kUsageLine = "usage: sceneview [-D NAME] [-U NAME] [FILE | -] [-o PAGE.html]\n";

const char* const kHelpText =
    "usage: sceneview [-D NAME] [-U NAME] [FILE | -] [-o PAGE.html]\n"
    "\n"
    "Reads a scene in the current syntax (as scenelift writes it) from FILE or\n"
    "standard input and writes one self-contained HTML page that shows it in 3D:\n"
    "it opens from disk in a browser with nothing else, at the scene's own\n"
    "camera. Orbit with the left button, pan with the right, zoom with the wheel;\n"
    "the Home key returns to the scene's camera. A panel counts what the scene\n"
    "holds and lists every statement that is not drawn, with its place; clicking\n"
    "an object names its surface and line.\n"
    "\n"
    "  -o PAGE.html  write the page there (written beside it under a temporary\n"
    "                name and renamed when complete); default standard output\n"
    "  -D NAME       define NAME for #ifdef and #ifndef (as ENDCAPS)\n"
    "  -U NAME       remove NAME\n"
    "  --help        this text\n"
    "  --version     the version and licence\n"
    "\n"
    "A heightfield's .hf file is looked up beside the scene file.\n";

namespace {

ViewOptions usage_error(std::string problem) {
  ViewOptions options;
  options.asked = Asked::usage_error;
  options.problem = std::move(problem);
  return options;
}

// These options take the following word as their value.
bool takes_value(std::string_view name) {
  return name == "-o" || name == "--output" || name == "-D" || name == "-U";
}

}  // namespace

ViewOptions parse_command_line(const std::vector<std::string>& args) {
  ViewOptions options;
  bool have_input = false;
  option_scan::ArgScan scan{args};
  option_scan::ScannedArg arg;
  while (option_scan::next_argument(scan, takes_value, arg)) {
    if (arg.kind == option_scan::ArgKind::operand) {
      // Only one scene file or "-" may be named.
      if (have_input) return usage_error("more than one scene named: " + arg.name);
      options.input = arg.name;
      have_input = true;
      continue;
    }
    // -DNAME and -UNAME, the C compilers' way, as well as -D NAME.
    if (arg.kind == option_scan::ArgKind::flag && arg.name.size() > 2 &&
        (arg.name.compare(0, 2, "-D") == 0 || arg.name.compare(0, 2, "-U") == 0)) {
      // "-DFOO" gives ("FOO", true) and "-UFOO" gives ("FOO", false); the letter after the dash
      // picks which.
      options.names.emplace_back(arg.name.substr(2), arg.name[1] == 'D');
      continue;
    }
    // A valued option with an empty value falls through to the check below, which returns it as a
    // usage error with option_scan's text.
    if (arg.kind == option_scan::ArgKind::valued && !arg.value.empty()) {
      if (arg.name == "-o" || arg.name == "--output") {
        options.output = arg.value;
      } else {
        options.names.emplace_back(arg.value, arg.name == "-D");
      }
      continue;
    }
    if (arg.kind != option_scan::ArgKind::flag) return usage_error(option_scan::value_problem(arg));
    // --help and --version end the scan, whatever follows them.
    if (arg.name == "--help") {
      options.asked = Asked::help;
      return options;
    }
    if (arg.name == "--version") {
      options.asked = Asked::version;
      return options;
    }
    return usage_error("unknown option " + arg.name);
  }
  return options;
}
