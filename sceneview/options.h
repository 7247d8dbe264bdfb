// sceneview's command line.
#pragma once

#include <string>
#include <vector>

enum class Asked { run, help, version, usage_error };

struct ViewOptions {
  Asked asked = Asked::run;
  std::string problem;      // usage_error: what is wrong, without the program's name
  std::string input = "-";  // "-": standard input
  std::string output;       // empty: standard output
  // -D NAME and -U NAME in the order given: true defines, false removes.
  std::vector<std::pair<std::string, bool>> names;
};

extern const char* const kUsageLine;
extern const char* const kHelpText;

// `args` are the words after the program's name.
ViewOptions parse_command_line(const std::vector<std::string>& args);
