/*
 * Turns hfinfo's arguments into a Command. A shared scanner walks the arguments: it hands each
 * option that takes a value to set_option_value, and each flag to a lambda that accepts only
 * --lossy and --quiet. It also reports a problem with the file operand and whether help or version
 * was asked for. Only when the scan asks for a run are the options checked against each other, and
 * the first failed check ends parsing. The usage and help texts are kept here for the caller to
 * print.
 */
#include "options.h"

#include <optional>
#include <string_view>

#include "option_scan.h"

// These two lines repeat the first two lines of kHelpText word for word, so a change to one needs
// the same change in the other.
const char* const kUsageLine =
    "usage: hfinfo [--preview OUT.png [--width N]] [--export OUT [--format DRIVER] [--lossy]]\n"
    "              [--quiet] [--help] [--version] FILE.hf\n";

const char* const kHelpText =
    "usage: hfinfo [--preview OUT.png [--width N]] [--export OUT [--format DRIVER] [--lossy]]\n"
    "              [--quiet] [--help] [--version] FILE.hf\n"
    "\n"
    "Checks a binary .hf height field (a 4-byte little-endian grid size, then\n"
    "grid x grid little-endian floats) and, without options, describes it on\n"
    "standard output: grid size, length against the header, lowest, highest\n"
    "and mean height, and how many heights are not finite. A file whose length\n"
    "does not match its grid size is reported, with status 1.\n"
    "\n"
    "  --preview OUT.png  write a shaded-relief picture of the heights\n"
    "  --width N          its side in pixels (default the grid's, at least 256\n"
    "                     and at most 1024; N at most 8192)\n"
    "  --export OUT       write the grid as a raster through GDAL, in the format\n"
    "                     of OUT's extension: GTiff (.tif, float32), AAIGrid\n"
    "                     (.asc), EHdr (.bil), ENVI, PNG (.png) or PNM (.pgm)\n"
    "                     16-bit scaled to 0..65535; read back after writing\n"
    "  --format DRIVER    the GDAL driver for --export (GTiff, AAIGrid, ENVI, ...)\n"
    "  --lossy            export also to a format that changes the heights (BMP,\n"
    "                     ...), saying the largest error read back\n"
    "  --quiet            no text that libraries under GDAL write to standard\n"
    "                     error themselves; hfinfo's own errors still are\n"
    "  --help             this text\n"
    "  --version          the version and licence\n"
    "\n"
    "Outputs are written beside their name under a new temporary folder and\n"
    "moved over it only when complete; the .hf file itself, a device, a\n"
    "read-only file and network names are refused.\n";

namespace {

Command usage_error(std::string problem) {
  Command command;
  command.kind = CommandKind::usage_error;
  command.problem = std::move(problem);
  return command;
}

// The scanner asks this whether the next argument, or the text after "=", belongs to the option. A
// name handled in set_option_value but missing here would never receive its value.
bool takes_value(std::string_view name) {
  return name == "--preview" || name == "--width" || name == "--export" || name == "--format";
}

// Stores the value of one option that takes one. Returns false when the
// value does not fit the option.
bool set_option_value(InfoOptions& options, std::string_view name, const std::string& value) {
  // The width is bounded by kMaxPreviewWidth, so "--width=1200" is stored as 1200 and
  // "--width=9000" fails the option.
  if (name == "--width") {
    auto width = option_scan::positive_integer(value, kMaxPreviewWidth);
    if (width) options.width = *width;
    return width.has_value();
  }
  // Refusing an empty value keeps an empty preview, export_file or format meaning "none asked
  // for".
  if (value.empty()) return false;
  if (name == "--preview") {
    options.preview = value;
  } else if (name == "--export") {
    options.export_file = value;
  } else {
    // Only --format reaches here, because takes_value admits exactly four names.
    options.format = value;
  }
  return true;
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& args) {
  Command command;
  InfoOptions& options = command.options;
  option_scan::OneOperandScan scanned = option_scan::scan_one_operand(
      args, {"more than one file named: ", "no .hf file named"}, takes_value,
      [&](std::string_view name, const std::string& value) {
        return set_option_value(options, name, value);
      },
      [&](std::string_view name) {
        if (name == "--lossy") {
          options.lossy = true;
        } else if (name == "--quiet") {
          options.quiet = true;
        } else {
          return false;
        }
        return true;
      });
  // A scan problem returns before any check below, so it is the only problem reported.
  if (!scanned.problem.empty()) return usage_error(std::move(scanned.problem));
  if (scanned.asked == option_scan::Asked::help) command.kind = CommandKind::help;
  if (scanned.asked == option_scan::Asked::version) command.kind = CommandKind::version;
  // Help and version return here, with hf_file unset and no checks between options.
  if (scanned.asked != option_scan::Asked::run) return command;
  command.kind = CommandKind::info;
  options.hf_file = std::move(scanned.operand);
  // width stays at its default of 0 unless --width stored a value, so this check fires only when
  // --width was given.
  if (options.width != 0 && options.preview.empty()) return usage_error("--width needs --preview");
  if (!options.format.empty() && options.export_file.empty()) {
    return usage_error("--format needs --export");
  }
  if (options.lossy && options.export_file.empty()) return usage_error("--lossy needs --export");
  // Without the non-empty test, no preview and no export (both empty) would compare equal and be
  // refused. The names are compared as text.
  if (!options.preview.empty() && options.preview == options.export_file) {
    return usage_error("--preview and --export name the same file");
  }
  return command;
}
