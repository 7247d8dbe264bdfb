// The command line of treelift: options, their values and the usage text.
#pragma once

#include <string>
#include <vector>

struct TreeOptions {
  std::string source;                // SRC
  std::string destination;           // DST
  std::vector<std::string> scenes;   // --scenes patterns; empty: "*.old"
  unsigned jobs = 0;                 // -j; 0: the processors available
  bool link = false;                 // hard-link the files that are copied
  bool force = false;                // redo every file, whatever the record says
  bool expand_macros = false;        // lift a macro scene's preprocessed text
  bool previews = false;             // a preview page beside each lifted scene
  std::vector<std::string> reports;  // --report files, .html or .json
};

enum class TreeCommandKind { run, help, version, usage_error };

struct TreeCommand {
  TreeCommandKind kind = TreeCommandKind::usage_error;
  TreeOptions options;
  std::string problem;  // for usage_error: what was wrong, without the program name
};

// `args` are the arguments after the program name. Options take their value
// as the next argument or after "=" (--jobs=4, -j4 too); "--" ends the options.
TreeCommand parse_tree_command_line(const std::vector<std::string>& args);

extern const char* const kTreeUsageLine;  // "usage: treelift ...\n"
extern const char* const kTreeHelpText;   // the usage line and what each option does
