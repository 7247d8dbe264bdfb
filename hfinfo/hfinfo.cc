#include "hfinfo.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "hf_raster.h"
#include "hf_reader.h"
#include "options.h"
#include "picture.h"
#include "summary.h"
#include "version.h"

namespace {

constexpr const char* kOutOfMemory = "hfinfo: out of memory\n";

void report_write_error(std::FILE* err, int error_number) {
  std::fprintf(err, "hfinfo: write: %s\n", std::strerror(error_number));
}

// Writes the whole text and flushes, so that a failure only seen at the end
// is caught too. Returns the errno of a failed write, or 0.
int put_text(const std::string& text, std::FILE* out) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) != 0 || std::ferror(out)) return errno != 0 ? errno : EIO;
  return 0;
}

int show_text(const char* text, std::FILE* out, std::FILE* err) {
  if (int error = put_text(text, out); error != 0) {
    report_write_error(err, error);
    return kStatusFailure;
  }
  return kStatusSuccess;
}

// The header and length of the named file. Throws InfoFailure.
hf_format::HfLayout read_layout(const std::string& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) throw InfoFailure{file, std::strerror(errno)};
  try {
    hf_format::HfReader reader = hf_format::open_hf(stream);
    std::fclose(stream);
    return reader.layout;
  } catch (const hf_format::HfReadError& failure) {
    std::fclose(stream);
    if (failure.error_number == ESPIPE) throw InfoFailure{file, "not a regular file"};
    throw InfoFailure{file, std::strerror(failure.error_number)};
  }
}

std::string scaling_text(const std::string& file, const ExportScaling& scaling) {
  return file + ": heights " + float_text(scaling.lowest) + " to " + float_text(scaling.highest) +
         " as 0 to " + std::to_string(scaling.top) + ": height = value x " +
         double_text(scaling.scale) + " + " + double_text(scaling.offset) + "\n";
}

// --preview and --export: only of a file whose length fits its grid.
int write_pictures(const InfoOptions& options, const hf_format::HfLayout& layout, std::FILE* out,
                   std::FILE* err) {
  std::string problem = layout_problem(layout);
  if (problem.empty() && layout.grid_size == 0) problem = "the grid is empty";
  if (!problem.empty()) {
    std::fprintf(err, "hfinfo: %s: %s; nothing written\n", options.hf_file.c_str(),
                 problem.c_str());
    return kStatusFailure;
  }
  prepare_gdal();
  std::string notes;
  if (!options.export_file.empty()) {
    ExportScaling scaling =
        export_grid(options.hf_file, layout.grid_size, options.export_file, options.format);
    if (scaling.scaled) notes += scaling_text(options.export_file, scaling);
  }
  if (!options.preview.empty()) {
    std::int32_t width =
        options.width > 0 ? options.width : default_preview_width(layout.grid_size);
    write_preview(options.hf_file, layout.grid_size, options.preview, width);
  }
  if (int error = put_text(notes, out); error != 0) {
    report_write_error(err, error);
    return kStatusFailure;
  }
  return kStatusSuccess;
}

int describe(const InfoOptions& options, const hf_format::HfLayout& layout, std::FILE* out,
             std::FILE* err) {
  HeightStats stats;
  std::int32_t rows = whole_rows(layout);
  if (rows > 0) {
    prepare_gdal();
    DatasetHandle raster = open_hf_raster(options.hf_file, layout.grid_size, rows, false);
    stats = band_statistics(raster.get(), options.hf_file);
  }
  std::string text = summary_text(options.hf_file, layout, rows > 0 ? &stats : nullptr);
  int write_error = put_text(text, out);
  std::string problem = layout_problem(layout);
  if (!problem.empty()) {
    std::fprintf(err, "hfinfo: %s: %s\n", options.hf_file.c_str(), problem.c_str());
  }
  if (write_error != 0) report_write_error(err, write_error);
  return problem.empty() && write_error == 0 ? kStatusSuccess : kStatusFailure;
}

int inspect(const InfoOptions& options, std::FILE* out, std::FILE* err) {
  try {
    hf_format::HfLayout layout = read_layout(options.hf_file);
    if (!options.preview.empty() || !options.export_file.empty()) {
      return write_pictures(options, layout, out, err);
    }
    return describe(options, layout, out, err);
  } catch (const InfoFailure& failure) {
    std::fprintf(err, "hfinfo: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
    return kStatusFailure;
  }
}

int run_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Command command = parse_command_line(args);
  switch (command.kind) {
    case CommandKind::help: return show_text(kHelpText, out, err);
    case CommandKind::version:
      return show_text("hfinfo " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT, out,
                       err);
    case CommandKind::usage_error:
      std::fprintf(err, "hfinfo: %s\n%s", command.problem.c_str(), kUsageLine);
      return kStatusUsage;
    case CommandKind::info: break;
  }
  return inspect(command.options, out, err);
}

}  // namespace

int run_hfinfo(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  try {
    return run_command_line(args, out, err);
  } catch (const std::bad_alloc&) {
    std::fputs(kOutOfMemory, err);
    return kStatusFailure;
  }
}

int hfinfo_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run_hfinfo(args, out, err);
  } catch (const std::bad_alloc&) {
    std::fputs(kOutOfMemory, err);
    return kStatusFailure;
  }
}
