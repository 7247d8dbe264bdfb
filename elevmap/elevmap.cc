#include "elevmap.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "binary_mode.h"
#include "fatal.h"
#include "height_parse.h"
#include "hf_writer.h"
#include "later_lines.h"
#include "line_reader.h"
#include "run_ending.h"
#include "usual_lines.h"

namespace {

constexpr const char* kHelpText =
    "Convert ascii file to .hf file for Lumora.\n\n"
    "usage:  elevmap < infile > outfile\n\n";

constexpr const char* kOutOfMemory = "elevmap: out of memory\n";

// A read that failed ends the input with an error, never as if the input
// had simply ended there.
int report_read_error(std::FILE* err, const LineReader& reader) {
  std::fprintf(err, "elevmap: stdin: %s\n", std::strerror(reader.read_errno));
  return kStatusFailure;
}

void report_format_error(std::FILE* err, std::int32_t line_number) {
  std::fprintf(err, "format error line %d\n", static_cast<int>(line_number));
}

// With a large stretch of input unread, hands its later part to the second
// core: from the first line feed after half of it, or after as many bytes
// as the helper converts usual lines (8 bytes each, as a height list's
// usually are) into its room, so that both take about as long.
constexpr std::size_t kFewestToShare = 64 * 1024;
constexpr std::size_t kOwnMost = kLaterLinesRoom * 8;
// A line feed is looked for this far; a stretch without one is not shared.
constexpr std::size_t kSplitSearch = 4096;

bool hand_out_later_half(LaterLines& later, const LineReader& reader, std::size_t& split) {
  std::size_t unread = reader.end - reader.start;
  if (unread < kFewestToShare || later.alone) {
    return false;
  }
  const char* block = reader.block.data();
  const char* middle = block + reader.start + std::min(unread / 2, kOwnMost);
  std::size_t search = std::min<std::size_t>(kSplitSearch, block + reader.end - middle);
  const void* line_feed = std::memchr(middle, '\n', search);
  if (line_feed == nullptr) {
    return false;
  }
  split = static_cast<std::size_t>(static_cast<const char*>(line_feed) + 1 - block);
  return hand_out_later_lines(later, block + split, block + reader.end);
}

// Converts every line and queues its item. Returns the exit status; a
// failed write throws hf_format::WriteFailure.
int convert_heights(LineReader& reader, hf_format::HfWriter& sink, std::FILE* err) {
  std::string_view line;
  if (!next_line_piece(reader, line)) {
    if (reader.read_errno != 0) {
      return report_read_error(err, reader);
    }
    std::fputs("premature eof on stdin\n", err);
    return kStatusFailure;
  }
  std::int32_t grid_size = 0;
  if (!parse_grid_size(line, grid_size)) {
    report_format_error(err, 1);
    return kStatusFailure;
  }
  hf_format::put_grid_size(sink, grid_size);

  // The line number is a 32-bit counter; past 2^31 lines it wraps around
  // as such a counter does, instead of being undefined.
  std::uint32_t line_number = 1;
  float height = 0;
  float heights[1024];
  LaterLines later;
  // While a later stretch is handed out, this thread converts up to its
  // start (`split`, just after a line feed, which no piece crosses), then
  // takes its heights over.
  bool handed_out = false;
  std::size_t split = 0;
  for (;;) {
    if (!handed_out) {
      handed_out = hand_out_later_half(later, reader, split);
    }
    // Usual lines are converted where they lie, many at a time; any other
    // line, and the lines near the end of what has been read, go the
    // general way, piece by piece.
    std::size_t count =
        convert_usual_lines(reader, heights, std::size(heights), handed_out ? split : reader.end);
    hf_format::put_heights(sink, heights, count);
    line_number += static_cast<std::uint32_t>(count);
    if (count > 0) {
      continue;
    }
    if (handed_out && reader.start == split) {
      handed_out = false;
      if (take_later_lines(later)) {
        hf_format::put_heights(sink, later.heights.get(), later.count);
        line_number += static_cast<std::uint32_t>(later.count);
        reader.start = static_cast<std::size_t>(later.stop - reader.block.data());
      }
      continue;
    }
    if (!next_line_piece(reader, line)) {
      break;
    }
    ++line_number;
    if (!parse_height(line, height)) {
      report_format_error(err, static_cast<std::int32_t>(line_number));
      return kStatusFailure;
    }
    hf_format::put_float32(sink, height);
  }
  if (reader.read_errno != 0) {
    return report_read_error(err, reader);
  }
  return kStatusSuccess;
}

int run_command_line(const std::vector<std::string>& args, InputSource in, std::FILE* out,
                     std::FILE* err) {
  if (!args.empty()) {
    // Written before any switch to binary mode, as text; a failed write is
    // worded as perror("write") words it, like the height field's.
    run_ending::put_own_text(out, err, "", kHelpText);
    return kStatusFailure;
  }
  if (in.fd >= 0) {
    set_binary_mode(in.fd);
  }
  set_binary_mode(out);
  LineReader reader = make_line_reader(in);
  hf_format::HfWriter sink = hf_format::make_hf_writer(out);
  // Before a read that may wait for its writer, the heights converted so
  // far go out, so that the next program in a pipeline has them.
  reader.before_wait = [&sink] { hf_format::flush(sink); };
  // Every failed write, while converting, before a wait or in the last
  // flush, ends here: reported after whatever the conversion reported, as
  // perror("write") words it, and not tried again. Every failure's status
  // is 1, so the first one's stands.
  try {
    int status = convert_heights(reader, sink, err);
    // Everything converted before a bad line stays in the output.
    hf_format::flush(sink);
    return status;
  } catch (const hf_format::WriteFailure& failure) {
    run_ending::put_write_failure(err, "", failure.error_number);
    return kStatusFailure;
  }
}

}  // namespace

// Memory is taken for the command line, the two blocks and the text of a
// message; running out of it ends the run with one message of its own.
int run_elevmap(const std::vector<std::string>& args, InputSource in, std::FILE* out,
                std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory,
                                        [&] { return run_command_line(args, in, out, err); });
}

int elevmap_main(int argc, char** argv, InputSource in, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_elevmap(run_ending::arguments_after_name(argc, argv), in, out, err);
  });
}
