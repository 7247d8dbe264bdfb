#include "hfinfo.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "gdal_network.h"
#include "hf_raster.h"
#include "hf_reader.h"
#include "library_text.h"
#include "options.h"
#include "picture.h"
#include "regular_file.h"
#include "run_ending.h"
#include "staged_output.h"
#include "summary.h"
#include "version.h"

namespace {

constexpr std::string_view kOutOfMemory = "hfinfo: out of memory\n";
constexpr std::string_view kWho = "hfinfo: ";

std::atomic<bool> descriptor_2_left_alone{false};

using run_ending::put_message;

// A failed write on standard output.
struct WriteFailure {
  int error_number;
};

// How end_run reports it: "hfinfo: write: REASON", taking no memory.
void put_failure(std::FILE* err, const WriteFailure& failure) {
  run_ending::put_write_failure(err, kWho, failure.error_number);
}

// Writes the whole text and flushes, so that a failure only seen at the end
// is caught too. Throws WriteFailure.
void put_text(std::string_view text, std::FILE* out) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) != 0 || std::ferror(out)) throw WriteFailure{errno != 0 ? errno : EIO};
}

// Writes `text` after the first failure `problem` (a complete message, or
// empty), as every program of the project ends: a failed write is reported
// after it, and the first failure's status stands.
int end_with(std::string_view text, std::string_view problem, std::FILE* out, std::FILE* err) {
  return run_ending::end_run<WriteFailure>(
      err, {problem, problem.empty() ? kStatusSuccess : kStatusFailure}, kOutOfMemory,
      [&] { put_text(text, out); });
}

// The header and length of the named file, opened only when it is a
// regular file (a FIFO or device would block or never end). Throws
// InfoFailure.
hf_format::HfLayout read_layout(const std::string& file) {
  if (file.rfind("/vsi", 0) == 0 || gdal_network::names_network(file)) {
    throw InfoFailure{file, std::string(gdal_network::names_network(file) ? "a network name"
                                                                          : "a GDAL virtual "
                                                                            "file name") +
                                "; hfinfo reads only .hf files on this machine"};
  }
  regular_file::OpenedFile opened = regular_file::open_regular(file);
  if (opened.fd < 0) throw InfoFailure{file, regular_file::problem_text(opened)};
  std::FILE* stream = ::fdopen(opened.fd, "rb");
  if (stream == nullptr) {
    int error_number = errno;
    ::close(opened.fd);
    if (error_number == ENOMEM) throw std::bad_alloc();
    throw InfoFailure{file, std::strerror(error_number)};
  }
  try {
    hf_format::HfReader reader = hf_format::open_hf(stream);
    std::fclose(stream);
    return reader.layout;
  } catch (const hf_format::ReadFailure& failure) {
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

std::string failure_message(const std::string& file, const std::string& reason) {
  return std::string(kWho) + file + ": " + reason + "\n";
}

// --preview and --export: only of a file whose length fits its grid. What
// an export says about its scaling is written also when the preview after
// it fails.
int write_pictures(const InfoOptions& options, const hf_format::HfLayout& layout, std::FILE* out,
                   std::FILE* err, library_text::LibraryText& caught) {
  std::string problem = layout_problem(layout);
  if (problem.empty() && layout.grid_size == 0) problem = "the grid is empty";
  if (!problem.empty()) {
    put_message(err, failure_message(options.hf_file, problem + "; nothing written"));
    return kStatusFailure;
  }
  prepare_gdal(layout.grid_size);
  std::string notes;
  std::string failure;
  try {
    if (!options.export_file.empty()) {
      StagedOutput staged;
      stage_output(staged, options.export_file, options.hf_file);
      ExportScaling scaling = export_grid(options.hf_file, layout.grid_size, options.export_file,
                                          staged.path, options.format, options.lossy);
      commit_output(staged);
      if (scaling.scaled) notes += scaling_text(options.export_file, scaling);
      if (scaling.lossy) notes += lossy_text(options.export_file, scaling.largest_error);
    }
    if (!options.preview.empty()) {
      std::int32_t width =
          options.width > 0 ? options.width : default_preview_width(layout.grid_size);
      StagedOutput staged;
      stage_output(staged, options.preview, options.hf_file);
      write_preview(options.hf_file, layout.grid_size, options.preview, staged.path, width);
      commit_output(staged);
    }
  } catch (const InfoFailure& stop) {
    caught.drain();  // what the library said first
    failure = failure_message(stop.file, stop.reason);
  }
  return end_with(notes, failure, out, err);
}

// The summary, and after it what is wrong with the file's length.
int describe(const InfoOptions& options, const hf_format::HfLayout& layout, std::FILE* out,
             std::FILE* err) {
  HeightStats stats;
  std::int32_t rows = whole_rows(layout);
  if (rows > 0) {
    prepare_gdal(layout.grid_size);
    DatasetHandle raster = open_hf_raster(options.hf_file, layout.grid_size, rows, false);
    stats = band_statistics(raster.get(), options.hf_file);
  }
  std::string text = summary_text(options.hf_file, layout, rows > 0 ? &stats : nullptr);
  std::string problem = layout_problem(layout);
  if (!problem.empty()) problem = failure_message(options.hf_file, problem);
  return end_with(text, problem, out, err);
}

int inspect(const InfoOptions& options, std::FILE* out, std::FILE* error_stream) {
  // What libraries under GDAL write to descriptor 2 themselves, for the
  // whole run; the program's own messages go to the stream as it was.
  library_text::LibraryText caught("hfinfo", options.hf_file, error_stream, options.quiet,
                                   descriptor_2_left_alone ? library_text::Descriptor2::left_alone
                                                           : library_text::Descriptor2::caught);
  std::FILE* err = caught.stream();
  try {
    hf_format::HfLayout layout = read_layout(options.hf_file);
    if (!options.preview.empty() || !options.export_file.empty()) {
      return write_pictures(options, layout, out, err, caught);
    }
    return describe(options, layout, out, err);
  } catch (const InfoFailure& failure) {
    caught.drain();
    put_message(err, failure_message(failure.file, failure.reason));
    return kStatusFailure;
  }
}

int run_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Command command = parse_command_line(args);
  switch (command.kind) {
    case CommandKind::help: return run_ending::put_own_text(out, err, kWho, kHelpText);
    case CommandKind::version:
      return run_ending::put_own_text(
          out, err, kWho, "hfinfo " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT);
    case CommandKind::usage_error:
      put_message(err, std::string(kWho) + command.problem + "\n" + kUsageLine);
      return kStatusUsage;
    case CommandKind::info: break;
  }
  return inspect(command.options, out, err);
}

}  // namespace

// Memory that runs out anywhere (GDAL's own shortages come as its messages)
// ends the run with one message.
int run_hfinfo(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory,
                                        [&] { return run_command_line(args, out, err); });
}

int hfinfo_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_hfinfo(run_ending::arguments_after_name(argc, argv), out, err);
  });
}

void leave_descriptor_2() { descriptor_2_left_alone = true; }
