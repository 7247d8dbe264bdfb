// Buffers the .hf output in large blocks and writes each 4-byte item in
// little-endian byte order, whatever the host's own order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fatal.h"

struct OutputSink {
  std::FILE* out = nullptr;
  std::vector<unsigned char> block;  // allocated once
  std::size_t used = 0;
};

// block_size must be at least 4.
OutputSink make_output_sink(std::FILE* out, std::size_t block_size = 1 << 20);

// Hands the buffered bytes to the stream. A failed write throws Fatal with
// the system's error report for "write" (as perror prints it).
void write_block(OutputSink& sink);

// Writes what is left and flushes the stream itself, so that a failure
// that only shows at the very end is caught too. Throws Fatal as above.
void flush_output(OutputSink& sink);

inline void put_le32(OutputSink& sink, std::uint32_t item) {
  if (sink.block.size() - sink.used < 4) {
    write_block(sink);
  }
  unsigned char* bytes = sink.block.data() + sink.used;
  bytes[0] = static_cast<unsigned char>(item);
  bytes[1] = static_cast<unsigned char>(item >> 8);
  bytes[2] = static_cast<unsigned char>(item >> 16);
  bytes[3] = static_cast<unsigned char>(item >> 24);
  sink.used += 4;
}

inline void put_int32(OutputSink& sink, std::int32_t value) {
  put_le32(sink, static_cast<std::uint32_t>(value));
}

inline void put_float32(OutputSink& sink, float value) {
  static_assert(sizeof(float) == 4, "the .hf format stores IEEE single precision");
  // bit_cast keeps every bit, NaN payloads and signs included.
  put_le32(sink, std::bit_cast<std::uint32_t>(value));
}
