// The .hf height-field format, written: the grid size N, then N x N
// heights, first row first, every item 4 bytes in little-endian order
// whatever the host's. Items are gathered in large blocks and handed to the
// stream one block at a time.
//
// A failed write throws WriteFailure with errno as the write left it; each
// program turns it into its own message and status, so this piece knows
// nothing of either.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace hf_format {

static_assert(sizeof(float) == 4, "the .hf format stores IEEE single precision");

struct WriteFailure {
  int error_number;  // never 0: EIO when the write left none
};

struct HfWriter {
  std::FILE* stream = nullptr;
  long long start = 0;  // stream position of the grid size; -1 when unknown
  std::unique_ptr<unsigned char[]> data;
  std::size_t capacity = 0;  // bytes per block, a multiple of 4
  std::size_t used = 0;
};

// block_size must be a positive multiple of 4, so that a block always ends
// between items.
inline HfWriter make_hf_writer(std::FILE* stream, std::size_t block_size = 1 << 20) {
  if (block_size == 0 || block_size % 4 != 0) {
    throw std::invalid_argument("output block size must be a positive multiple of 4");
  }
  HfWriter writer;
  writer.stream = stream;
  writer.start = ftello(stream);
  writer.data = std::make_unique<unsigned char[]>(block_size);
  writer.capacity = block_size;
  return writer;
}

[[noreturn]] inline void fail_write(int error_number) {
  throw WriteFailure{error_number != 0 ? error_number : EIO};
}

// Hands the buffered bytes to the stream.
inline void write_block(HfWriter& writer) {
  if (writer.used == 0) return;
  errno = 0;
  std::size_t written = std::fwrite(writer.data.get(), 1, writer.used, writer.stream);
  if (written != writer.used) fail_write(errno);
  writer.used = 0;
}

namespace detail {

inline void store_le32(unsigned char* bytes, std::uint32_t item) {
  bytes[0] = static_cast<unsigned char>(item);
  bytes[1] = static_cast<unsigned char>(item >> 8);
  bytes[2] = static_cast<unsigned char>(item >> 16);
  bytes[3] = static_cast<unsigned char>(item >> 24);
}

inline void put_le32(HfWriter& writer, std::uint32_t item) {
  if (writer.used == writer.capacity) write_block(writer);
  store_le32(writer.data.get() + writer.used, item);
  writer.used += 4;
}

}  // namespace detail

inline void put_grid_size(HfWriter& writer, std::int32_t size) {
  detail::put_le32(writer, static_cast<std::uint32_t>(size));
}

// One height; inline, for a writer that makes them one at a time.
inline void put_float32(HfWriter& writer, float height) {
  // bit_cast keeps every bit, NaN payloads and signs included.
  detail::put_le32(writer, std::bit_cast<std::uint32_t>(height));
}

// `count` heights at once.
inline void put_heights(HfWriter& writer, const float* heights, std::size_t count) {
  while (count > 0) {
    if (writer.used == writer.capacity) write_block(writer);
    std::size_t room = (writer.capacity - writer.used) / 4;
    std::size_t now = count < room ? count : room;
    unsigned char* bytes = writer.data.get() + writer.used;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes, heights, now * 4);
    } else {
      for (std::size_t k = 0; k < now; ++k) {
        detail::store_le32(bytes + 4 * k, std::bit_cast<std::uint32_t>(heights[k]));
      }
    }
    writer.used += now * 4;
    heights += now;
    count -= now;
  }
}

// Whether rows can be written out of order through move_to_row: a regular
// file at a known position, not opened for appending.
inline bool can_move(const HfWriter& writer) {
  struct stat status {};
  int descriptor = fileno(writer.stream);
  return writer.start >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
         (fcntl(descriptor, F_GETFL) & O_APPEND) == 0;
}

// The offset of a row's first height from the start of the grid size.
inline long long row_offset(std::int32_t grid_size, long long row) {
  return 4 + 4 * static_cast<long long>(grid_size) * row;
}

// Writes what is buffered, then goes on at the start of `row` (row
// grid_size is the end of the file). Only where can_move holds.
inline void move_to_row(HfWriter& writer, std::int32_t grid_size, long long row) {
  write_block(writer);
  errno = 0;
  if (fseeko(writer.stream, writer.start + row_offset(grid_size, row), SEEK_SET) != 0) {
    fail_write(errno);
  }
}

// Writes what is left and flushes the stream itself, so that a failure
// that only shows at the very end is caught too.
inline void flush(HfWriter& writer) {
  write_block(writer);
  errno = 0;
  if (std::fflush(writer.stream) != 0) fail_write(errno);
}

}  // namespace hf_format
