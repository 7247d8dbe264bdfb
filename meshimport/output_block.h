// Output collected in large blocks and handed to the stream one block at a
// time, so that no stdio call is made per character or per number.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace meshimport {

constexpr std::size_t output_block_size = 256 * 1024;

struct OutputBlock {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[]> data;
  std::size_t used = 0;
  bool failed = false;  // a write failed; nothing more is written
};

OutputBlock make_output_block(std::FILE* stream);

// Room for at least size bytes at the returned pointer (size at most
// output_block_size); the caller writes there and then calls commit.
// Throws Failure ("meshimport: write: ...") when a full block cannot be
// written.
char* reserve(OutputBlock& output, std::size_t size);
inline void commit(OutputBlock& output, char* end) {
  output.used = static_cast<std::size_t>(end - output.data.get());
}

void put_text(OutputBlock& output, std::string_view text);

// Writes what is buffered and flushes the stream. Throws Failure on error.
void flush_output(OutputBlock& output);

}  // namespace meshimport
