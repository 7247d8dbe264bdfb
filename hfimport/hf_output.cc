/*
 * Buffers .hf output in a block of the caller's size and writes it to the stream one full block at
 * a time. Grid sizes and heights go in as 4-byte little-endian items; with a block size that is a
 * multiple of 4, an item never straddles a block. move_to and flush_output write out what is
 * buffered before seeking or flushing. Write failures throw HfWriteError carrying errno. Offsets
 * for move_to count from the stream's position when the sink was made.
 */
#include "hf_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

void write_block(OutputSink& output) {
  if (output.used == 0) {
    return;
  }
  // errno is cleared so that a short write that sets none reports 0, not a stale value.
  errno = 0;
  std::size_t written = std::fwrite(output.block.data(), 1, output.used, output.out);
  if (written != output.used) {
    throw HfWriteError{errno};
  }
  output.used = 0;
}

void put_le32(unsigned char* bytes, std::uint32_t item) {
  bytes[0] = static_cast<unsigned char>(item);
  bytes[1] = static_cast<unsigned char>(item >> 8);
  bytes[2] = static_cast<unsigned char>(item >> 16);
  bytes[3] = static_cast<unsigned char>(item >> 24);
}

}  // namespace

OutputSink make_output_sink(std::FILE* out, std::size_t block_size) {
  if (block_size == 0 || block_size % 4 != 0) {
    throw std::invalid_argument("output block size must be a positive multiple of 4");
  }
  OutputSink output;
  output.out = out;
  // This is -1 when the stream cannot tell its position, as with a pipe, and can_move then
  // refuses.
  output.start = ftello(out);
  output.block.resize(block_size);
  return output;
}

void put_grid_size(OutputSink& output, std::int32_t size) {
  if (output.block.size() - output.used < 4) {
    write_block(output);
  }
  put_le32(output.block.data() + output.used, static_cast<std::uint32_t>(size));
  output.used += 4;
}

void put_heights(OutputSink& output, const float* heights, std::size_t count) {
  static_assert(sizeof(float) == 4, "the .hf format stores IEEE single precision");
  while (count > 0) {
    if (output.used == output.block.size()) {
      write_block(output);
    }
    std::size_t room = (output.block.size() - output.used) / 4;
    std::size_t now = count < room ? count : room;
    unsigned char* bytes = output.block.data() + output.used;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes, heights, now * 4);
    } else {
      for (std::size_t k = 0; k < now; ++k) {
        // bit_cast keeps every bit, NaN payloads and signs included.
        put_le32(bytes + 4 * k, std::bit_cast<std::uint32_t>(heights[k]));
      }
    }
    output.used += now * 4;
    heights += now;
    count -= now;
  }
}

bool can_move(const OutputSink& output) {
  struct stat status {};
  int descriptor = fileno(output.out);
  return output.start >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
         (fcntl(descriptor, F_GETFL) & O_APPEND) == 0;
}

void move_to(OutputSink& output, long long offset) {
  write_block(output);
  errno = 0;
  if (fseeko(output.out, output.start + offset, SEEK_SET) != 0) {
    throw HfWriteError{errno};
  }
}

void flush_output(OutputSink& output) {
  write_block(output);
  errno = 0;
  if (std::fflush(output.out) != 0) {
    throw HfWriteError{errno};
  }
}
