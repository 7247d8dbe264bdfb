#include "elevmap.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "binary_mode.h"
#include "height_parse.h"
#include "line_reader.h"
#include "output_sink.h"

namespace {

constexpr const char* help_text =
    "Convert ascii file to .hf file for Lumora.\n\n"
    "usage:  elevmap < infile > outfile\n\n";

// The same text perror("write") would print.
void report_write_error(std::FILE* err, int error_number) {
  std::fprintf(err, "write: %s\n", std::strerror(error_number));
}

void report_format_error(std::FILE* err, std::int32_t line_number) {
  std::fprintf(err, "format error line %d\n", static_cast<int>(line_number));
}

// Converts every line and queues its item. Returns the exit status; a
// failed write throws OutputWriteError.
int convert_heights(LineReader& reader, OutputSink& sink, std::FILE* err) {
  std::string_view line;
  if (!next_line_piece(reader, line)) {
    std::fputs("premature eof on stdin\n", err);
    return 1;
  }
  std::int32_t grid_size = 0;
  if (!parse_grid_size(line, grid_size)) {
    report_format_error(err, 1);
    return 1;
  }
  put_int32(sink, grid_size);

  // The line number is a 32-bit counter; past 2^31 lines it wraps around
  // as such a counter does, instead of being undefined.
  std::uint32_t line_number = 1;
  float height = 0;
  while (next_line_piece(reader, line)) {
    ++line_number;
    if (!parse_height(line, height)) {
      report_format_error(err, static_cast<std::int32_t>(line_number));
      return 1;
    }
    put_float32(sink, height);
  }
  return 0;
}

}  // namespace

int run_elevmap(const std::vector<std::string>& args, InputSource in, std::FILE* out,
                std::FILE* err) {
  if (!args.empty()) {
    // Written before any switch to binary mode, as text.
    std::fputs(help_text, out);
    if (std::fflush(out) != 0) {
      report_write_error(err, errno);
    }
    return 1;
  }
  if (in.fd >= 0) {
    set_binary_mode(in.fd);
  }
  set_binary_mode(out);
  LineReader reader = make_line_reader(in);
  OutputSink sink = make_output_sink(out);
  // Before a read that may wait for its writer, the heights converted so
  // far go out, so that the next program in a pipeline has them.
  reader.before_wait = [&sink] { finish_output(sink); };
  try {
    int status = convert_heights(reader, sink, err);
    // Everything converted before a bad line stays in the output.
    finish_output(sink);
    return status;
  } catch (const OutputWriteError& failure) {
    report_write_error(err, failure.error_number);
    return 1;
  }
}
