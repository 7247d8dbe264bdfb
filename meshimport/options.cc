/*
 * Turns the argument list into a CommandLine. option_scan's next_argument sorts each argument into
 * an operand, a flag, a valued option or a value problem, and takes_value tells it which names
 * take a value. Flags go to set_flag, and values go to set_option_value, which reads sizes through
 * parse_memory_size and parse_pixel_count. The first bad value or unknown option returns a usage
 * error at once. Help and version are settled only after every argument is scanned, ahead of the
 * file count.
 */
#include "options.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "option_scan.h"

namespace meshimport {

// The usage line, which also opens the help text.
#define MESHIMPORT_USAGE                                                                    \
  "usage: meshimport [--reverse] [--flip-normals] [--no-normals] [--smooth-normals]\n"      \
  "                  [--triangulate] [--no-textures] [--max-surfaces N] [--format EXT]\n"   \
  "                  [--memory-limit S] [--max-texture-pixels N] [--allow-outside-paths]\n" \
  "                  [--quiet] [--help] [--version] FILE\n"

const char* const kUsageText = MESHIMPORT_USAGE;

// Adjacent string literals join, so the help text is the usage line followed by the option lines.
// Each option line starts with two spaces and "--", the pattern the usage test looks for.
const char* const kHelpText = MESHIMPORT_USAGE
    "Writes the meshes of FILE (OBJ, PLY, STL, OFF, glTF, COLLADA, 3DS, FBX and\n"
    "whatever else the Assimp library reads) as older-syntax scene text on\n"
    "standard output: one surface per diffuse colour, one triangle or poly per\n"
    "face, in world space. Run it through scenelift for the current syntax.\n"
    "\n"
    "  --reverse         corners of every face in reverse order\n"
    "  --flip-normals    normals negated (facetor's default)\n"
    "  --no-normals      no normals written\n"
    "  --smooth-normals  smooth normals made for meshes that have none\n"
    "  --triangulate     every face of more than 3 corners split into triangles\n"
    "  --no-textures     material colours, without their textures\n"
    "  --max-surfaces N  at most N surface colours (default 256)\n"
    "  --format EXT      the format of standard input or a pipe (obj, ply, ...)\n"
    "  --memory-limit S  memory the import may take: bytes, or with K, M, G, T\n"
    "                    (default a quarter of the physical memory; none: no limit)\n"
    "  --max-texture-pixels N\n"
    "                    textures of more pixels are not decoded (default 64M;\n"
    "                    K, M, G: powers of 1024; none: no limit)\n"
    "  --allow-outside-paths\n"
    "                    read textures, material libraries and buffers that the\n"
    "                    model names outside its own folder (by default they are\n"
    "                    not read, and a line names each)\n"
    "  --quiet           no warnings, only errors\n"
    "  --help            this text\n"
    "  --version         version and licence\n";

namespace {

// An extension as the library takes it: letters and digits, without a dot.
bool plain_extension(std::string_view text) {
  // An extension left empty is refused, as is one with any character other than a letter or digit.
  // For example, "--format ." is refused once its dot is stripped, and so is "o/bj".
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)))) return false;
  return true;
}

// These are the names that take a value; next_argument uses this to decide whether the following
// argument or the text after "=" belongs to the option.
bool takes_value(std::string_view name) {
  return name == "--max-surfaces" || name == "--format" || name == "--memory-limit" ||
         name == "--max-texture-pixels";
}

// Stores the value of one option that takes one. Returns false when the
// value does not fit the option.
bool set_option_value(Options& options, std::string_view name, const std::string& value) {
  if (name == "--max-surfaces") {
    // Zero, fractions and numbers too large for int are refused, such as "0", "1.5" and
    // "99999999999"; on refusal max_surfaces keeps its default.
    auto count = option_scan::positive_integer<int>(value);
    if (count) options.max_surfaces = *count;
    return count.has_value();
  }
  if (name == "--format") {
    std::string_view extension = value;
    // One leading dot is dropped, so ".ply" and "ply" both give "ply".
    if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
    if (!plain_extension(extension)) return false;
    options.format = extension;
    return true;
  }
  if (name == "--max-texture-pixels") return parse_pixel_count(value, options.max_texture_pixels);
  return parse_memory_size(value, options.memory_limit);
}

// Returns false for a name not listed, which the caller turns into a usage error; the caller takes
// --help and --version before this.
bool set_flag(Options& options, std::string_view name) {
  if (name == "--reverse") {
    options.reverse = true;
  } else if (name == "--flip-normals") {
    options.flip_normals = true;
  } else if (name == "--no-normals") {
    options.no_normals = true;
  } else if (name == "--smooth-normals") {
    options.smooth_normals = true;
  } else if (name == "--triangulate") {
    options.triangulate = true;
  } else if (name == "--quiet") {
    options.quiet = true;
  } else if (name == "--no-textures") {
    options.no_textures = true;
  } else if (name == "--allow-outside-paths") {
    options.allow_outside_paths = true;
  } else {
    return false;
  }
  return true;
}

CommandLine usage_error(std::string problem) {
  CommandLine line;
  line.kind = CommandKind::usage_error;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

bool parse_memory_size(const std::string& text, std::uint64_t& bytes) {
  if (text == "none") {
    bytes = kNoMemoryLimit;
    return true;
  }
  // Requiring a leading digit keeps out what strtod would also accept, such as a sign, leading
  // spaces, "inf" and "nan", as well as "" and a bare "G".
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  // strtod reads the longest number at the front: for "1.5G", value is 1.5 and end points at "G".
  double value = std::strtod(text.c_str(), &end);
  double unit = 1;
  std::string_view rest(end);
  if (!rest.empty()) {
    static constexpr std::string_view kUnits = "KMGT";
    std::size_t power = kUnits.find(static_cast<char>(std::toupper(rest[0])));
    // Exactly one unit letter may follow, in either case ("2g" counts as "2G"); "2GB" and "2 G"
    // are refused.
    if (rest.size() != 1 || power == std::string_view::npos) return false;
    // K is position 0 of kUnits, so 2^10; G is position 2, so 2^30.
    unit = std::ldexp(1.0, 10 * static_cast<int>(power + 1));
  }
  // Fractions of a byte are dropped: "1.5G" gives 1610612736, while "0.1" gives 0 and is refused
  // below.
  double total = std::floor(value * unit);
  // Below 2^63, so that it stays clear of kNoMemoryLimit.
  if (!std::isfinite(total) || total < 1 || total >= std::ldexp(1.0, 63)) return false;
  bytes = static_cast<std::uint64_t>(total);
  return true;
}

bool parse_pixel_count(const std::string& text, std::uint64_t& pixels) {
  if (text == "none") {
    // "none" here is UINT64_MAX, the same value as kNoMemoryLimit; any other text follows the size
    // grammar, so "16M" is 16777216 pixels.
    pixels = UINT64_MAX;
    return true;
  }
  return parse_memory_size(text, pixels);
}

std::uint64_t default_memory_limit() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 when it cannot tell, and that gives no limit.
  if (pages <= 0 || page_size <= 0) return kNoMemoryLimit;
  // For example, 4194304 pages of 4096 bytes (16 GiB) give 4 GiB.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 4;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  line.kind = CommandKind::convert;
  Options& options = line.options;
  // Every operand is counted but only the first is kept; a count other than one is refused after
  // the loop.
  std::size_t files = 0;
  bool help = false;
  bool version = false;
  option_scan::ArgScan scan{args};
  option_scan::ScannedArg arg;
  while (option_scan::next_argument(scan, takes_value, arg)) {
    switch (arg.kind) {
      case option_scan::ArgKind::operand:
        if (files++ == 0) line.file = arg.name;
        break;
      case option_scan::ArgKind::valued:
        if (!set_option_value(options, arg.name, arg.value)) {
          return usage_error(option_scan::value_problem(arg));
        }
        break;
      case option_scan::ArgKind::missing_value: return usage_error(option_scan::value_problem(arg));
      case option_scan::ArgKind::unwanted_value:
        return usage_error("");  // the usage line says it, as for an unknown option
      case option_scan::ArgKind::flag:
        if (arg.name == "--help") {
          help = true;
        } else if (arg.name == "--version") {
          version = true;
        } else if (!set_flag(options, arg.name)) {
          // An unknown flag is refused at once, even when --help has been seen.
          return usage_error("");
        }
        break;
    }
  }
  // Help outranks version, and both outrank a missing or extra file.
  if (help) {
    line.kind = CommandKind::help;
  } else if (version) {
    line.kind = CommandKind::version;
  } else if (files != 1) {
    return usage_error("");
  }
  return line;
}

}  // namespace meshimport
