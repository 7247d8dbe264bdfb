/*
 * Creates the output sink and hands its buffered bytes to the stream, turning a short write or a
 * failed flush into Fatal with perror-style text.
 */
#include "output_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The same text perror("write") would print.
[[noreturn]] void fail_write(int error_number) {
  std::string message = "write: ";
  message.append(std::strerror(error_number)).append("\n");
  throw Fatal{std::move(message), kStatusFailure};
}

}  // namespace

OutputSink make_output_sink(std::FILE* out, std::size_t block_size) {
  // put_le32 writes a whole 4-byte item after emptying the block, so the block must hold at least
  // one item.
  if (block_size < 4) {
    throw std::invalid_argument("output block too small");
  }
  OutputSink sink;
  sink.out = out;
  sink.block.resize(block_size);
  return sink;
}

void write_block(OutputSink& sink) {
  if (sink.used == 0) {
    return;
  }
  // errno is cleared first so that the report reflects only this write.
  errno = 0;
  std::size_t written = std::fwrite(sink.block.data(), 1, sink.used, sink.out);
  if (written != sink.used) {
    fail_write(errno);
  }
  sink.used = 0;
}

void flush_output(OutputSink& sink) {
  write_block(sink);
  errno = 0;
  if (std::fflush(sink.out) != 0) {
    fail_write(errno);
  }
}
