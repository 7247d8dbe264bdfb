// Reading the binary .hf height field: a 4-byte little-endian grid size,
// then 4-byte little-endian single-precision heights, row after row, with
// no signature, padding or trailer (man/hf.5). Nothing here trusts the
// grid size for an allocation: the header and the file's length are
// compared as numbers, and heights are read into the caller's buffer.
//
// A failed open, stat, read or seek throws ReadFailure with errno as the
// call left it; each program turns it into its own message.
#pragma once

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace hf_format {

inline constexpr std::uint64_t kGridSizeBytes = 4;
inline constexpr std::uint64_t kHeightBytes = 4;

struct ReadFailure {
  int error_number;  // errno as the failed call left it
};

// What the header says against what the file's length holds.
struct HfLayout {
  std::uint64_t file_bytes = 0;
  bool has_grid_size = false;        // the file is at least 4 bytes long
  std::int32_t grid_size = 0;        // as stored; a damaged file may hold a negative one
  std::uint64_t heights_held = 0;    // whole heights after the grid size
  std::uint64_t stray_bytes = 0;     // 1 to 3 bytes after the last whole height
  std::uint64_t heights_needed = 0;  // grid_size squared (0 for a negative size)
};

enum class HfFit {
  matches,        // exactly grid_size² heights
  no_grid_size,   // shorter than the grid size itself
  negative_grid,  // the grid size is below zero
  too_short,      // fewer bytes than grid_size² heights take
  too_long,       // more bytes than grid_size² heights take
};

inline std::uint32_t decode_le32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t decode_grid_size(const unsigned char* bytes) {
  return std::bit_cast<std::int32_t>(decode_le32(bytes));
}

// `count` heights from 4·count bytes, whatever the host's byte order.
inline void decode_heights(const unsigned char* bytes, std::size_t count, float* heights) {
  for (std::size_t k = 0; k < count; ++k) {
    heights[k] = std::bit_cast<float>(decode_le32(bytes + kHeightBytes * k));
  }
}

// The layout of a file of `file_bytes` bytes whose first four bytes (when
// it has them) hold `grid_size`. (2³¹-1)² heights take just under 2⁶⁴
// bytes, so every count fits in 64 unsigned bits.
inline HfLayout hf_layout(std::uint64_t file_bytes, std::int32_t grid_size) {
  HfLayout layout;
  layout.file_bytes = file_bytes;
  layout.has_grid_size = file_bytes >= kGridSizeBytes;
  if (!layout.has_grid_size) return layout;
  layout.grid_size = grid_size;
  layout.heights_held = (file_bytes - kGridSizeBytes) / kHeightBytes;
  layout.stray_bytes = (file_bytes - kGridSizeBytes) % kHeightBytes;
  if (grid_size > 0) {
    layout.heights_needed = static_cast<std::uint64_t>(grid_size) * grid_size;
  }
  return layout;
}

inline HfFit hf_fit(const HfLayout& layout) {
  if (!layout.has_grid_size) return HfFit::no_grid_size;
  if (layout.grid_size < 0) return HfFit::negative_grid;
  if (layout.heights_held < layout.heights_needed) return HfFit::too_short;
  if (layout.heights_held > layout.heights_needed || layout.stray_bytes != 0) {
    return HfFit::too_long;
  }
  return HfFit::matches;
}

// The bytes that grid_size² heights take after the grid size.
inline std::uint64_t hf_file_bytes(std::int32_t grid_size) {
  std::uint64_t side = grid_size > 0 ? static_cast<std::uint64_t>(grid_size) : 0;
  return kGridSizeBytes + kHeightBytes * side * side;
}

// An open .hf file positioned after its grid size.
struct HfReader {
  std::FILE* stream = nullptr;  // not owned
  HfLayout layout;
  std::uint64_t next_height = 0;  // index of the height the next read returns
};

// Reads the grid size of a regular file opened for reading in binary mode
// and takes its length. A stream that is not a regular file (a pipe, a
// directory) has no length to compare: it throws ReadFailure with ESPIPE or
// EISDIR.
inline HfReader open_hf(std::FILE* stream) {
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) throw ReadFailure{errno};
  if (S_ISDIR(status.st_mode)) throw ReadFailure{EISDIR};
  if (!S_ISREG(status.st_mode)) throw ReadFailure{ESPIPE};
  unsigned char header[kGridSizeBytes] = {};
  std::size_t got = std::fread(header, 1, sizeof header, stream);
  if (got < sizeof header && std::ferror(stream)) throw ReadFailure{errno != 0 ? errno : EIO};
  // A file that shrank since fstat is as long as what could be read.
  bool whole = got == sizeof header;
  HfReader reader;
  reader.stream = stream;
  reader.layout = hf_layout(whole ? static_cast<std::uint64_t>(status.st_size) : got,
                            whole ? decode_grid_size(header) : 0);
  return reader;
}

// Reads up to `count` heights into `heights` and returns how many it read:
// fewer only at the end of the file. Throws ReadFailure.
inline std::size_t read_heights(HfReader& reader, float* heights, std::size_t count) {
  constexpr std::size_t kChunk = 4096;
  unsigned char bytes[kChunk * kHeightBytes];
  std::size_t done = 0;
  while (done < count) {
    std::size_t want = count - done < kChunk ? count - done : kChunk;
    std::size_t got = std::fread(bytes, kHeightBytes, want, reader.stream);
    decode_heights(bytes, got, heights + done);
    done += got;
    if (got < want) {
      if (std::ferror(reader.stream)) throw ReadFailure{errno != 0 ? errno : EIO};
      break;
    }
  }
  reader.next_height += done;
  return done;
}

}  // namespace hf_format
