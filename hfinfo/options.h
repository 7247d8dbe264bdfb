// The command line of hfinfo: options, their values and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A preview side above this is refused: the preview is made in memory, at
// about 11 bytes a pixel.
constexpr std::int32_t kMaxPreviewWidth = 8192;

struct InfoOptions {
  std::string hf_file;
  std::string preview;      // PNG to write; empty: none
  std::int32_t width = 0;   // preview side; 0: the grid's, kept within 256 to 1024
  std::string export_file;  // raster to write; empty: none
  std::string format;       // GDAL driver for the export; empty: by extension
  bool lossy = false;       // --lossy: a format that changes heights, with the largest error
  bool quiet = false;       // --quiet: no library text (hfinfo's errors are still said)
};

enum class CommandKind { info, help, version, usage_error };

struct Command {
  CommandKind kind = CommandKind::usage_error;
  InfoOptions options;
  std::string problem;  // for usage_error: what was wrong, without the program name
};

// `args` are the arguments after the program name. Options take their value
// as the next argument or after "=" (--width=512); "--" ends the options.
Command parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsageLine;  // "usage: hfinfo ...\n"
extern const char* const kHelpText;   // the usage line and what each option does
