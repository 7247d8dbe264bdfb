/*
 * Turns the arguments after the program name into a TreeCommand: a run with its options, help,
 * version, or a usage error whose problem is the text to show. Each "-jN" is first split into "-j"
 * and "N"; option_scan then walks the list, with takes_value telling which names consume a value,
 * flags going to set_flag and values to set_value. The first --help or --version returns at once,
 * before later arguments or the folders are checked. After the options, exactly two non-empty
 * folder names are required, and "*.old" is the scene pattern when none was given.
 */
#include "options.h"

#include <string_view>

#include "option_scan.h"

const char* const kTreeUsageLine =
    "usage: treelift [-j N] [--scenes GLOB]... [--link] [--force] [--expand-macros]\n"
    "                [--previews] [--report PAGE.html|FILE.json]... SRC DST\n";

const char* const kTreeHelpText =
    "usage: treelift [-j N] [--scenes GLOB]... [--link] [--force] [--expand-macros]\n"
    "                [--previews] [--report PAGE.html|FILE.json]... SRC DST\n"
    "\n"
    "Mirrors the folder SRC into DST. Every scene (a file matching --scenes, or\n"
    "any file a scene #includes) is lifted from the older syntax to the current\n"
    "one, byte for byte as scenelift writes it; every other file is copied.\n"
    "A rerun redoes only what changed since, by content. Statuses: 0 every\n"
    "scene lifted, 1 some file failed, 2 usage error, 130 interrupted.\n"
    "\n"
    "  -j, --jobs N       files worked on at once (default: the processors)\n"
    "  --scenes GLOB      what a scene is called (repeatable; default *.old); a\n"
    "                     GLOB with a '/' matches the path below SRC\n"
    "  --link             hard-link copied files where DST's file system allows\n"
    "  --force            redo every file, whatever the record in DST says\n"
    "  --expand-macros    lift a scene that needs its macros expanded from the\n"
    "                     C preprocessor's output (cpp) instead of line for line\n"
    "  --previews         write a preview page beside each lifted scene\n"
    "  --report FILE      write every file's fate to FILE: a page when it ends\n"
    "                     in .html, JSON when it ends in .json (repeatable)\n"
    "  --help             this text\n"
    "  --version          the version and licence\n";

namespace {

// The kind stays usage_error, the default of TreeCommand.
TreeCommand usage_error(std::string problem) {
  TreeCommand command;
  command.problem = std::move(problem);
  return command;
}

bool takes_value(std::string_view name) {
  return name == "-j" || name == "--jobs" || name == "--scenes" || name == "--report";
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool set_value(TreeOptions& options, std::string_view name, const std::string& value) {
  if (name == "-j" || name == "--jobs") {
    // A value option_scan does not take leaves jobs as it was; the false return becomes a usage
    // error.
    auto jobs = option_scan::positive_integer<unsigned>(value, 1024);
    if (jobs) options.jobs = *jobs;
    return jobs.has_value();
  }
  // --scenes and --report refuse an empty value; -j was handled above.
  if (value.empty()) return false;
  if (name == "--scenes") {
    options.scenes.push_back(value);
    return true;
  }
  // Only --report gets here, as takes_value lists no other valued name; "out.txt" is refused.
  if (!ends_with(value, ".html") && !ends_with(value, ".json")) return false;
  options.reports.push_back(value);
  return true;
}

bool set_flag(TreeOptions& options, std::string_view name) {
  // The assignment yields true, so each known flag reports itself accepted.
  if (name == "--link") return options.link = true;
  if (name == "--force") return options.force = true;
  if (name == "--expand-macros") return options.expand_macros = true;
  if (name == "--previews") return options.previews = true;
  return false;
}

}  // namespace

TreeCommand parse_tree_command_line(const std::vector<std::string>& args) {
  TreeCommand command;
  TreeOptions& options = command.options;
  std::vector<std::string> operands;
  // "-j4" is "-j 4", as make and xargs take it.
  std::vector<std::string> split;
  for (const std::string& arg : args) {
    // "-j=4" is left whole for the scanner; "-j4" becomes "-j" and "4", and "-jx" becomes "-j" and
    // "x", refused later as a value.
    if (arg.size() > 2 && arg.starts_with("-j") && arg[2] != '=') {
      split.push_back("-j");
      split.push_back(arg.substr(2));
    } else {
      split.push_back(arg);
    }
  }
  option_scan::ArgScan scan{split};
  option_scan::ScannedArg arg;
  while (option_scan::next_argument(scan, takes_value, arg)) {
    if (arg.kind == option_scan::ArgKind::operand) {
      operands.push_back(arg.name);
    } else if (arg.kind == option_scan::ArgKind::flag) {
      // Returns before the folders are checked, so "treelift --help" alone is complete.
      if (arg.name == "--help" || arg.name == "--version") {
        command.kind = arg.name == "--help" ? TreeCommandKind::help : TreeCommandKind::version;
        return command;
      }
      if (!set_flag(options, arg.name)) return usage_error("unknown option " + arg.name);
    } else if (arg.kind != option_scan::ArgKind::valued ||
               !set_value(options, arg.name, arg.value)) {
      // Also taken when an option of takes_value has no value; value_problem words the error.
      return usage_error(option_scan::value_problem(arg));
    }
  }
  // Both folders are required: "treelift SRC" fails here.
  if (operands.size() < 2) return usage_error("needs a source folder and a destination folder");
  if (operands.size() > 2) return usage_error("more than two folders named: " + operands[2]);
  if (operands[0].empty() || operands[1].empty()) return usage_error("an empty folder name");
  options.source = operands[0];
  options.destination = operands[1];
  // Given patterns replace the default rather than adding to it.
  if (options.scenes.empty()) options.scenes.push_back("*.old");
  command.kind = TreeCommandKind::run;
  return command;
}
