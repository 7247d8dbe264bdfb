/*
 * Turns hfimport's arguments into a Command. option_scan::scan_one_operand walks the arguments,
 * asks takes_value which options consume a value, and hands each option to one of two callbacks:
 * set_option_value for valued options, flag_named for bare ones. Both write into the Command's own
 * options and return false for a name or value they do not accept. After the scan, a non-empty
 * problem becomes a usage_error Command; otherwise the scanner's help, version or run answer picks
 * the kind, and the one operand becomes the raster name.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "option_scan.h"

namespace hfimport {

// Repeats the first four lines of kHelpText word for word, so an option added to one must be added
// to the other.
const char* const kUsageLine =
    "usage: hfimport [--band N] [--size N] [--resample KIND] [--scale S] [--offset O]\n"
    "                [--nodata-fill V] [--flip] [--quiet] [--cpu-limit SECONDS]\n"
    "                [--allow-network] [--allow-outside-paths] [--help] [--version]\n"
    "                RASTER > out.hf\n";

const char* const kHelpText =
    "usage: hfimport [--band N] [--size N] [--resample KIND] [--scale S] [--offset O]\n"
    "                [--nodata-fill V] [--flip] [--quiet] [--cpu-limit SECONDS]\n"
    "                [--allow-network] [--allow-outside-paths] [--help] [--version]\n"
    "                RASTER > out.hf\n"
    "\n"
    "Reads one band of an elevation raster (GeoTIFF, PNG, PGM/PNM, ESRI ASCII\n"
    "grid, SRTM HGT and whatever else GDAL opens) and writes it as a binary\n"
    ".hf height field on standard output: the grid size as a 4-byte\n"
    "little-endian integer, then every height as a 4-byte little-endian float,\n"
    "first row first.\n"
    "\n"
    "  --band N          read band N (default 1)\n"
    "  --size N          resample to an N x N grid (needed when not square)\n"
    "  --resample KIND   nearest, bilinear (default), cubic or average\n"
    "  --scale S         height = value * S + O (default: the band's own scale,\n"
    "                    or 1; --scale replaces it)\n"
    "  --offset O        (default: the band's own offset, or 0; --offset replaces it)\n"
    "  --nodata-fill V   height for nodata cells (default the lowest valid one);\n"
    "                    NaN and infinite cells are nodata cells too\n"
    "  --flip            write the last row first\n"
    "  --quiet           no progress on a terminal, no GDAL warnings\n"
    "  --cpu-limit SECONDS  end the import after this much processor time\n"
    "                    (default 3600; 0: no limit)\n"
    "  --allow-network   read a network path named here (/vsicurl/, http://...);\n"
    "                    a raster's own sources are never read from the network\n"
    "  --allow-outside-paths  read the files a raster names outside its own\n"
    "                    folder (a VRT's sources); devices and FIFOs never\n"
    "  --help            this text\n"
    "  --version         the version and licence\n";

namespace {

// A whole argument as a finite real, or nothing. strtod takes the usual
// forms (1e3, -0.5, 0x1p4); from_chars would refuse a leading "+".
std::optional<double> finite_real(const std::string& text) {
  // Needed because strtod on "" consumes nothing, so end would equal the end of the text and the
  // empty argument would pass as 0.
  if (text.empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  // Refuses trailing text ("1.5x" stops at x), overflow ("1e400" sets ERANGE) and "nan" or "inf",
  // which strtod parses but are not finite.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Exact, case-sensitive names: "Nearest" or "bilinear " give nothing and so a usage problem.
std::optional<Resampling> resampling_named(std::string_view name) {
  if (name == "nearest") return Resampling::nearest;
  if (name == "bilinear") return Resampling::bilinear;
  if (name == "cubic") return Resampling::cubic;
  if (name == "average") return Resampling::average;
  return std::nullopt;
}

Command usage_error(std::string problem) {
  Command command;
  command.kind = CommandKind::usage_error;
  command.problem = std::move(problem);
  return command;
}

// Stores the value of one option that takes one. Returns false when the
// value does not fit the option.
bool set_option_value(ImportOptions& options, std::string_view name, const std::string& value) {
  // Every name accepted here must also be listed in takes_value, or the scanner never passes it a
  // value.
  if (name == "--band") {
    auto band = option_scan::positive_integer<std::int32_t>(value);
    if (band) options.band = *band;
    return band.has_value();
  }
  if (name == "--size") {
    auto size = option_scan::positive_integer<std::int32_t>(value);
    if (size) options.size = *size;
    return size.has_value();
  }
  if (name == "--cpu-limit") {
    // Only the exact text "0" turns the cap off; other spellings such as "00" go to the
    // positive-integer scan.
    if (value == "0") {
      options.cpu_seconds = 0;
      return true;
    }
    auto seconds = option_scan::positive_integer<std::int32_t>(value);
    if (seconds) options.cpu_seconds = *seconds;
    return seconds.has_value();
  }
  if (name == "--resample") {
    auto resampling = resampling_named(value);
    if (resampling) options.resampling = *resampling;
    return resampling.has_value();
  }
  // Only --scale, --offset and --nodata-fill reach this point, since takes_value admits no other
  // names; a new valued option without its own branch above would be stored as the nodata fill.
  auto real = finite_real(value);
  if (!real) return false;
  if (name == "--scale") {
    options.has_scale = true;
    options.scale = *real;
  } else if (name == "--offset") {
    options.has_offset = true;
    options.offset = *real;
  } else {
    // A height itself: it must fit single precision.
    if (!std::isfinite(static_cast<float>(*real))) return false;
    // The check above refuses values finite as a double but not as a float: 1e39 passes
    // finite_real yet becomes infinity in single precision.
    options.has_nodata_fill = true;
    options.nodata_fill = *real;
  }
  return true;
}

// The switch that an option without a value turns on; nullptr for none.
bool* flag_named(ImportOptions& options, std::string_view name) {
  if (name == "--flip") return &options.flip;
  if (name == "--quiet") return &options.quiet;
  if (name == "--allow-network") return &options.allow_network;
  if (name == "--allow-outside-paths") return &options.allow_outside_paths;
  return nullptr;
}

bool takes_value(std::string_view name) {
  return name == "--band" || name == "--size" || name == "--resample" || name == "--scale" ||
         name == "--offset" || name == "--nodata-fill" || name == "--cpu-limit";
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& args) {
  Command command;
  ImportOptions& options = command.options;
  option_scan::OneOperandScan scanned = option_scan::scan_one_operand(
      args, {"more than one raster named: ", "no raster named"}, takes_value,
      [&](std::string_view name, const std::string& value) {
        return set_option_value(options, name, value);
      },
      [&](std::string_view name) {
        // A repeated flag just sets the same field to true again, so giving it twice is harmless.
        bool* flag = flag_named(options, name);
        if (flag != nullptr) *flag = true;
        return flag != nullptr;
      });
  // Any problem wins over help or version, and the options parsed so far are dropped with the rest
  // of the Command.
  if (!scanned.problem.empty()) return usage_error(std::move(scanned.problem));
  if (scanned.asked == option_scan::Asked::help) command.kind = CommandKind::help;
  if (scanned.asked == option_scan::Asked::version) command.kind = CommandKind::version;
  // If the scanner asked for none of the three, the kind keeps its default, usage_error, with an
  // empty problem.
  if (scanned.asked == option_scan::Asked::run) command.kind = CommandKind::import;
  // Set for every kind, so help and version Commands may carry an operand too.
  options.raster = std::move(scanned.operand);
  return command;
}

}  // namespace hfimport
