/*
 * Collects output in one block of kOutputBlockSize bytes and hands it to the stream with a single
 * fwrite when full. reserve and put_text empty the block when it lacks room, and flush_output
 * writes the rest and flushes. Any failed write or flush sets failed and throws Fatal, and
 * flush_output then writes nothing more.
 */
#include "output_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fatal.h"

namespace facetor {
namespace {

[[noreturn]] void fail_write(OutputSink& output, int error) {
  output.failed = true;
  // A short fwrite need not set errno, so zero is reported as EIO.
  output.failure_errno = error != 0 ? error : EIO;
  std::string message = "facetor: write: ";
  message.append(std::strerror(output.failure_errno)).append("\n");
  throw Fatal{std::move(message), kStatusFailure};
}

void write_block(OutputSink& output) {
  if (output.used == 0) return;
  // Cleared first, so a value left by an earlier call is never reported.
  errno = 0;
  std::size_t written = std::fwrite(output.data.get(), 1, output.used, output.stream);
  int error = errno;
  if (written != output.used) fail_write(output, error);
  output.used = 0;
}

}  // namespace

OutputSink make_output_sink(std::FILE* stream) {
  OutputSink output;
  output.stream = stream;
  output.data = std::make_unique<char[]>(kOutputBlockSize);
  return output;
}

char* reserve(OutputSink& output, std::size_t size) {
  // With size at most kOutputBlockSize, the emptied block always has room.
  if (kOutputBlockSize - output.used < size) write_block(output);
  return output.data.get() + output.used;
}

void put_text(OutputSink& output, std::string_view text) {
  while (!text.empty()) {
    std::size_t room = kOutputBlockSize - output.used;
    if (room == 0) {
      write_block(output);
      room = kOutputBlockSize;
    }
    std::size_t part = std::min(room, text.size());
    std::memcpy(output.data.get() + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void flush_output(OutputSink& output) {
  if (output.failed) return;
  write_block(output);
  errno = 0;
  if (std::fflush(output.stream) != 0) fail_write(output, errno);
}

}  // namespace facetor
