#include "output_sink.h"

#include <bit>
#include <cerrno>
#include <stdexcept>

static_assert(sizeof(float) == 4, "the .hf format stores IEEE single precision");

OutputSink make_output_sink(std::FILE* out, std::size_t block_size) {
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
  errno = 0;
  std::size_t written = std::fwrite(sink.block.data(), 1, sink.used, sink.out);
  if (written != sink.used) {
    throw OutputWriteError{errno};
  }
  sink.used = 0;
}

void finish_output(OutputSink& sink) {
  write_block(sink);
  errno = 0;
  if (std::fflush(sink.out) != 0) {
    throw OutputWriteError{errno};
  }
}

void put_int32(OutputSink& sink, std::int32_t value) {
  put_le32(sink, static_cast<std::uint32_t>(value));
}

void put_float32(OutputSink& sink, float value) {
  // bit_cast keeps every bit, NaN payloads and signs included.
  put_le32(sink, std::bit_cast<std::uint32_t>(value));
}
