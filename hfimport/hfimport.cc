#include "hfimport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>

#include "gdal_messages.h"
#include "heights.h"
#include "hf_writer.h"
#include "library_text.h"
#include "options.h"
#include "path_guard.h"
#include "progress.h"
#include "raster_input.h"
#include "row_spool.h"
#include "run_ending.h"
#include "version.h"

namespace hfimport {

namespace {

constexpr const char* kOutOfMemory = "hfimport: out of memory\n";

std::atomic<bool> descriptor_2_left_alone{false};

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

// The shortest text that reads back as the same float.
std::string float_text(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Reads, converts and writes the whole grid, a strip of rows at a time,
// top to bottom. Flipping, each strip's rows are written in reverse order,
// and the strip goes where it belongs in the file when the output is a
// file; into a pipe the converted rows wait in a spool file and go out
// bottom row first, so that each strip is still decoded once. Returns the
// number of filled cells.
std::int64_t import_heights(const RasterSource& source, const ImportOptions& options,
                            HeightRule& rule, hf_format::HfWriter& output, TermProgress& progress) {
  const std::size_t grid = static_cast<std::size_t>(source.grid_size);
  const int strip_rows = rows_per_strip(source);
  std::vector<double> values(grid * strip_rows);
  std::vector<float> heights(grid);
  const int strip_count = (source.grid_size + strip_rows - 1) / strip_rows;
  const bool place_strips = options.flip && hf_format::can_move(output);
  RowSpool spool;
  if (options.flip && !place_strips) open_spool(spool);
  const double share = spool.fd >= 0 ? 0.5 : 1;  // of the progress, for reading
  const long long row_bytes = static_cast<long long>(grid) * 4;
  std::int64_t filled = 0;
  hf_format::put_grid_size(output, source.grid_size);
  show_progress(progress, 0);
  for (int strip = 0; strip < strip_count; ++strip) {
    int first_row = strip * strip_rows;
    int rows = std::min(strip_rows, source.grid_size - first_row);
    read_rows(source, first_row, rows, values.data());
    if (place_strips) {
      hf_format::move_to_row(output, source.grid_size, source.grid_size - first_row - rows);
    }
    for (int r = 0; r < rows; ++r) {
      int row = place_strips ? rows - 1 - r : r;
      filled += convert_row(source, rule, values.data() + grid * row, grid, first_row + row,
                            heights.data());
      if (spool.fd >= 0) {
        spool_io(true, spool, heights.data(), grid * 4, (first_row + row) * row_bytes);
      } else {
        hf_format::put_heights(output, heights.data(), grid);
      }
    }
    show_progress(progress, share * (strip + 1) / strip_count);
  }
  if (spool.fd >= 0) {
    for (int row = source.grid_size - 1; row >= 0; --row) {
      spool_io(false, spool, heights.data(), grid * 4, row * row_bytes);
      hf_format::put_heights(output, heights.data(), grid);
      if (row % 256 == 0) show_progress(progress, 1 - 0.5 * row / source.grid_size);
    }
  }
  if (place_strips) {
    // The end, for whoever writes on.
    hf_format::move_to_row(output, source.grid_size, source.grid_size);
  }
  hf_format::flush(output);
  return filled;
}

// A failed write as the epilogue reports it: "hfimport: write: REASON",
// in a buffer of its own so that no memory is taken for it.
struct WriteFailureText {
  std::string_view message;
};

WriteFailureText write_failure_text(int error_number) {
  static thread_local char text[256];
  int length =
      std::snprintf(text, sizeof text, "hfimport: write: %s\n", std::strerror(error_number));
  return {std::string_view(text, std::min<std::size_t>(std::max(length, 0), sizeof text - 1))};
}

// The length of the regular file behind `stream`, or -1.
long long file_length(std::FILE* stream) {
  struct stat status {};
  return fstat(fileno(stream), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Rows placed out of order leave gaps until the last strip is written:
// after a failure what was added past the file's old end is cut off, so
// that no file of the full length is left behind. The bytes of a file
// opened for reading and writing that the run did not write stay as they
// were: nothing is cut before its old end.
void discard_placed_rows(hf_format::HfWriter& output, long long old_length) {
  output.used = 0;
  errno = 0;
  if (std::fflush(output.stream) != 0) hf_format::fail_write(errno);
  long long keep = std::max(output.start, old_length);
  if (file_length(output.stream) > keep && ftruncate(fileno(output.stream), keep) != 0) {
    hf_format::fail_write(errno);
  }
  if (fseeko(output.stream, output.start, SEEK_SET) != 0) hf_format::fail_write(errno);
}

// Converts the raster into `output`. Returns the number of filled cells;
// throws RasterFailure, hf_format::WriteFailure or std::bad_alloc.
std::int64_t convert_raster(const ImportOptions& options, GdalMessages& messages,
                            hf_format::HfWriter& output, TermProgress& progress, std::FILE* err,
                            float& fill_height) {
  LocalPathScope paths(raster_folder(options.raster), options.allow_outside_paths);
  RasterSource source = open_raster(options, messages);
  HeightRule rule = make_height_rule(options, source);
  std::string applied = scale_offset_report(rule);
  if (!applied.empty()) {
    std::fprintf(err, "hfimport: %s: %s\n", options.raster.c_str(), applied.c_str());
  }
  std::int64_t filled = import_heights(source, options, rule, output, progress);
  fill_height = rule.fill_height;
  return filled;
}

int import_raster(const ImportOptions& options, std::FILE* out, std::FILE* error_stream) {
  if (is_terminal(out)) {
    std::fputs(
        "hfimport: standard output is a terminal; the height field is binary, "
        "redirect it to a file (hfimport RASTER > out.hf)\n",
        error_stream);
    return kStatusUsage;
  }
  // What libraries write to descriptor 2 themselves, for the whole run; the
  // program's own messages go to the stream as it was.
  library_text::LibraryText caught("hfimport", options.raster, error_stream, options.quiet,
                                   descriptor_2_left_alone ? library_text::Descriptor2::left_alone
                                                           : library_text::Descriptor2::caught);
  std::FILE* err = caught.stream();
  prepare_gdal();
  TermProgress progress;
  if (!options.quiet && is_terminal(err)) {
    progress.stream = err;
  }
  GdalMessages messages{options.raster, err, options.quiet, {}, &caught};
  GdalMessageRoute route(messages);
  hf_format::HfWriter output = hf_format::make_hf_writer(out);
  const bool rows_placed = options.flip && hf_format::can_move(output);
  const long long old_length = rows_placed ? file_length(out) : -1;
  // The catch blocks only say what failed first; the epilogue ends the run.
  run_ending::Failure first;
  bool write_failed = false;
  try {
    float fill_height = 0;
    std::int64_t filled = convert_raster(options, messages, output, progress, err, fill_height);
    if (filled > 0) {
      std::fprintf(err, "hfimport: %s: %lld nodata %s filled with %s\n", options.raster.c_str(),
                   static_cast<long long>(filled), filled == 1 ? "cell" : "cells",
                   float_text(fill_height).c_str());
    }
  } catch (const RasterFailure& failure) {
    end_progress_line(progress);
    caught.drain();  // what the library said first
    std::fprintf(err, "hfimport: %s: %s\n", options.raster.c_str(), failure.reason.c_str());
    first.status = kStatusFailure;
  } catch (const hf_format::WriteFailure& failure) {
    end_progress_line(progress);
    write_failed = true;
    first = {write_failure_text(failure.error_number).message, kStatusFailure};
  } catch (const std::bad_alloc&) {
    end_progress_line(progress);
    first = {kOutOfMemory, kStatusFailure};
  }
  // What was converted in order stays written; rows placed out of order
  // are taken back after a failure; a failed write is not tried again,
  // except to take back placed rows.
  return run_ending::end_run<WriteFailureText>(err, first, kOutOfMemory, [&] {
    try {
      if (first.status != kStatusSuccess && rows_placed) {
        discard_placed_rows(output, old_length);
      } else if (!write_failed) {
        hf_format::flush(output);
      }
    } catch (const hf_format::WriteFailure& failure) {
      if (!write_failed) throw write_failure_text(failure.error_number);
    }
  });
}

int run_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Command command = parse_command_line(args);
  switch (command.kind) {
    case CommandKind::help: return run_ending::put_own_text(out, err, "hfimport: ", kHelpText);
    case CommandKind::version:
      return run_ending::put_own_text(
          out, err,
          "hfimport: ", "hfimport " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT);
    case CommandKind::usage_error:
      std::fprintf(err, "hfimport: %s\n%s", command.problem.c_str(), kUsageLine);
      return kStatusUsage;
    case CommandKind::import: break;
  }
  return import_raster(command.options, out, err);
}

}  // namespace

// Memory that runs out outside the import (the command line, messages)
// ends the run with the same message.
int run_hfimport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory,
                                        [&] { return run_command_line(args, out, err); });
}

int hfimport_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_hfimport(run_ending::arguments_after_name(argc, argv), out, err);
  });
}

void leave_descriptor_2() { descriptor_2_left_alone = true; }

}  // namespace hfimport
