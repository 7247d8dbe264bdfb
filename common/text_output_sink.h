// Text output collected in large blocks and handed to the stream one block
// at a time, so that no stdio call is made per character or per number.
//
// A failed write throws OutputWriteFailure with the program's complete
// message ("PROGRAM: write: REASON"); each program's top level turns it into
// its own failure and status, so this piece knows nothing of either.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace text_output {

struct OutputWriteFailure {
  std::string message;  // complete, with its line end
};

struct OutputSink {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;  // bytes per block
  std::size_t used = 0;
  bool failed = false;  // a write failed; nothing more is written
  int failure_errno = 0;
  std::string_view program;  // the name the write-failure message starts with
};

// program must outlive the sink (the programs pass a string literal).
inline OutputSink make_output_sink(std::FILE* stream, std::string_view program,
                                   std::size_t block_size) {
  OutputSink output;
  output.stream = stream;
  output.data = std::make_unique<char[]>(block_size);
  output.capacity = block_size;
  output.program = program;
  return output;
}

namespace detail {

[[noreturn]] inline void fail_write(OutputSink& output, int error) {
  output.failed = true;
  output.failure_errno = error != 0 ? error : EIO;
  std::string message(output.program);
  message.append(": write: ").append(std::strerror(output.failure_errno)).append("\n");
  throw OutputWriteFailure{std::move(message)};
}

inline void write_block(OutputSink& output) {
  if (output.used == 0) return;
  errno = 0;
  std::size_t written = std::fwrite(output.data.get(), 1, output.used, output.stream);
  int error = errno;
  if (written != output.used) fail_write(output, error);
  output.used = 0;
}

}  // namespace detail

// Room for at least size bytes at the returned pointer (size at most the
// block size); the caller writes there and then calls commit.
inline char* reserve(OutputSink& output, std::size_t size) {
  if (output.capacity - output.used < size) detail::write_block(output);
  return output.data.get() + output.used;
}

inline void commit(OutputSink& output, char* end) {
  output.used = static_cast<std::size_t>(end - output.data.get());
}

inline void put_text(OutputSink& output, std::string_view text) {
  while (!text.empty()) {
    std::size_t room = output.capacity - output.used;
    if (room == 0) {
      detail::write_block(output);
      room = output.capacity;
    }
    std::size_t part = std::min(room, text.size());
    std::memcpy(output.data.get() + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

// Writes what is buffered and flushes the stream.
inline void flush_output(OutputSink& output) {
  if (output.failed) return;
  detail::write_block(output);
  errno = 0;
  if (std::fflush(output.stream) != 0) detail::fail_write(output, errno);
}

}  // namespace text_output
