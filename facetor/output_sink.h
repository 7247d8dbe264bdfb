// Output collected in large blocks and handed to the stream one block at a
// time, so that no stdio call is made per character or per number.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace facetor {

constexpr std::size_t kOutputBlockSize = 64 * 1024;

struct OutputSink {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[]> data;
  std::size_t used = 0;
  bool failed = false;  // a write failed; nothing more is written
  int failure_errno = 0;
};

OutputSink make_output_sink(std::FILE* stream);

// Room for at least size bytes at the returned pointer (size at most
// kOutputBlockSize); the caller writes there and then calls commit.
// Throws Fatal ("write: ...") when a full block cannot be written.
char* reserve(OutputSink& output, std::size_t size);
inline void commit(OutputSink& output, char* end) {
  output.used = static_cast<std::size_t>(end - output.data.get());
}

void put_text(OutputSink& output, std::string_view text);

// Writes what is buffered and flushes the stream. Throws Fatal on error.
void flush_output(OutputSink& output);

}  // namespace facetor
