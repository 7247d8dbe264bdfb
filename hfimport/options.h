// The command line of hfimport: options, their values and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hfimport {

// The processor time an import may take by default: far more than any
// raster that fits in memory needs, resampled or not.
constexpr int kDefaultCpuSeconds = 3600;

enum class Resampling { nearest, bilinear, cubic, average };

struct ImportOptions {
  std::string raster;     // the file name, as GDAL opens it
  int band = 1;           // counted from 1, as GDAL counts
  std::int32_t size = 0;  // 0: the raster's own size (it must be square)
  Resampling resampling = Resampling::bilinear;
  bool has_scale = false;   // --scale given: it replaces the band's own scale
  double scale = 1;         // height = value * scale + offset
  bool has_offset = false;  // --offset given: it replaces the band's own offset
  double offset = 0;
  bool has_nodata_fill = false;
  double nodata_fill = 0;                // default: the lowest valid height
  bool flip = false;                     // last row first
  bool quiet = false;                    // no progress or GDAL warnings
  bool allow_network = false;            // the raster named may be a network path
  bool allow_outside_paths = false;      // its sources may lie outside its folder
  int cpu_seconds = kDefaultCpuSeconds;  // --cpu-limit: the program's cap; 0: none
};

enum class CommandKind { import, help, version, usage_error };

struct Command {
  CommandKind kind = CommandKind::usage_error;
  ImportOptions options;
  std::string problem;  // for usage_error: what was wrong, without the program name
};

// `args` are the arguments after the program name. Options take their value
// as the next argument or after "=" (--size=512); "--" ends the options.
Command parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsageLine;  // "usage: hfimport ...\n"
extern const char* const kHelpText;   // the usage line and what each option does

}  // namespace hfimport
