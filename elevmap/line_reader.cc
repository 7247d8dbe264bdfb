/*
 * Builds a reader over an input source and cuts what it reads into pieces of at most
 * kLinePieceLimit bytes, refilling one fixed block as needed. read_line_piece loops: it hands out
 * a line ending within the window, or a full-length piece of a long line, or at end of input the
 * unterminated rest; otherwise it calls refill and looks again. refill moves the unfinished piece
 * to the front only once reads have reached the block's end, and calls before_wait first when a
 * read may block.
 */
#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

LineReader make_line_reader(InputSource in, std::size_t block_size) {
  // The unfinished piece is always shorter than kLinePieceLimit, so after moving it to the front
  // at least one byte is free for the next read.
  if (block_size <= kLinePieceLimit) {
    throw std::invalid_argument("line reader block too small");
  }
  LineReader reader;
  reader.in = in;
  reader.may_wait = read_may_wait(in);
  reader.block_size = block_size;
  reader.block.resize(block_size + kBlockPadding);
  return reader;
}

// Moves the unfinished piece to the front of the block when the block has
// no room left behind it, then takes in what one read returns.
static void refill(LineReader& reader) {
  if (reader.end == reader.block_size) {
    std::size_t pending = reader.end - reader.start;
    std::memmove(reader.block.data(), reader.block.data() + reader.start, pending);
    reader.start = 0;
    reader.end = pending;
  }
  if (reader.may_wait && reader.before_wait) {
    reader.before_wait();
  }
  std::ptrdiff_t got =
      read_some(reader.in, reader.block.data() + reader.end, reader.block_size - reader.end);
  if (got > 0) {
    reader.end += static_cast<std::size_t>(got);
  } else {
    if (got < 0) {
      // A failed read that leaves errno at 0 still records EIO, so the rest of a line it cut short
      // is dropped.
      reader.read_errno = errno != 0 ? errno : EIO;
    }
    reader.input_done = true;
  }
}

bool read_line_piece(LineReader& reader, std::string_view& piece) {
  for (;;) {
    const char* first = reader.block.data() + reader.start;
    std::size_t available = reader.end - reader.start;
    std::size_t window = std::min(available, kLinePieceLimit);
    if (const void* line_feed = std::memchr(first, '\n', window)) {
      std::size_t length = static_cast<const char*>(line_feed) - first + 1;
      piece = std::string_view(first, length);
      reader.start += length;
      return true;
    }
    // For example, 5000 bytes with no line feed come out as a 4095-byte piece, then 905 bytes.
    if (available >= kLinePieceLimit) {
      // A long line: a full buffer's worth is one piece, the rest follows.
      piece = std::string_view(first, kLinePieceLimit);
      reader.start += kLinePieceLimit;
      return true;
    }
    if (reader.input_done) {
      if (available == 0 || reader.read_errno != 0) {
        return false;
      }
      piece = std::string_view(first, available);
      reader.start = reader.end;
      return true;
    }
    refill(reader);
  }
}
