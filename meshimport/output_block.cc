/*
 * Gathers output in one heap block of output_block_size bytes and hands it to the stream with one
 * fwrite when it fills or on flush_output. Callers format straight into the block through reserve
 * and commit, or copy text with put_text, which spreads long text across blocks. A failed write
 * marks the block failed and throws Failure, after which flush_output returns at once.
 */
#include "output_block.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "failure.h"

namespace meshimport {
namespace {

[[noreturn]] void fail_write(OutputBlock& output, int error) {
  output.failed = true;
  throw Failure{1, std::string("meshimport: write: ") + std::strerror(error != 0 ? error : EIO) +
                       "\n"};
}

void write_block(OutputBlock& output) {
  if (output.used == 0) return;
  // errno is cleared first, so a short write that sets no errno is reported as EIO.
  errno = 0;
  std::size_t written = std::fwrite(output.data.get(), 1, output.used, output.stream);
  int error = errno;
  if (written != output.used) fail_write(output, error);
  // used is reset only after the whole block went out.
  output.used = 0;
}

}  // namespace

OutputBlock make_output_block(std::FILE* stream) {
  OutputBlock output;
  output.stream = stream;
  output.data = std::make_unique<char[]>(output_block_size);
  return output;
}

char* reserve(OutputBlock& output, std::size_t size) {
  if (output_block_size - output.used < size) write_block(output);
  return output.data.get() + output.used;
}

void put_text(OutputBlock& output, std::string_view text) {
  while (!text.empty()) {
    std::size_t room = output_block_size - output.used;
    if (room == 0) {
      write_block(output);
      room = output_block_size;
    }
    std::size_t part = std::min(room, text.size());
    std::memcpy(output.data.get() + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void flush_output(OutputBlock& output) {
  if (output.failed) return;
  write_block(output);
  errno = 0;
  if (std::fflush(output.stream) != 0) fail_write(output, errno);
}

}  // namespace meshimport
