// Reads standard input into a large block and hands out the same pieces
// that fgets with a 4096-byte buffer would return, one at a time. Each
// refill takes what one read returns, so a line is handed out as soon as it
// has arrived.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "input_source.h"

// Longest piece one read delivers: the buffer is 4096 bytes and the last
// one holds the terminating zero.
inline constexpr std::size_t kLinePieceLimit = 4095;

// Readable bytes kept past the block that reads fill, so that the unread
// text can be looked at a word at a time up to its last byte.
inline constexpr std::size_t kBlockPadding = 16;

struct LineReader {
  InputSource in;
  bool may_wait = false;              // a read may block: call before_wait first
  std::function<void()> before_wait;  // hands on the output made so far
  std::vector<char> block;            // allocated once; memory stays constant
  std::size_t block_size = 0;         // bytes of block that reads fill; padding follows
  std::size_t start = 0;              // first byte not handed out yet
  std::size_t end = 0;                // one past the last byte read
  bool input_done = false;            // end of file or a read error was seen
  int read_errno = 0;                 // errno of a failed read; 0 at a true end of file
};

// block_size must exceed kLinePieceLimit so that a refill always makes room.
LineReader make_line_reader(InputSource in, std::size_t block_size = 1 << 20);

// Sets `piece` to the next piece: up to and including the next line feed,
// but never more than kLinePieceLimit bytes; the last piece of the input
// may lack the line feed. Returns false at the end of input, and when a read
// fails (read_errno set): a line that the failed read cut short is never
// handed out. The view stays valid until the next call. Zero bytes are
// passed through like any other.
bool read_line_piece(LineReader& reader, std::string_view& piece);

// The common case inline: a whole line already in the block. Everything
// else goes to read_line_piece.
inline bool next_line_piece(LineReader& reader, std::string_view& piece) {
  const char* first = reader.block.data() + reader.start;
  std::size_t available = reader.end - reader.start;
  std::size_t window = available < kLinePieceLimit ? available : kLinePieceLimit;
  if (const void* line_feed = std::memchr(first, '\n', window)) {
    std::size_t length = static_cast<const char*>(line_feed) - first + 1;
    piece = std::string_view(first, length);
    reader.start += length;
    return true;
  }
  return read_line_piece(reader, piece);
}
