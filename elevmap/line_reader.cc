#include "line_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

LineReader make_line_reader(std::FILE* in, std::size_t block_size) {
  if (block_size <= line_piece_limit) {
    throw std::invalid_argument("line reader block too small");
  }
  LineReader reader;
  reader.in = in;
  reader.block.resize(block_size);
  return reader;
}

// Moves the unfinished piece to the front of the block and reads behind it.
static void refill(LineReader& reader) {
  std::size_t pending = reader.end - reader.start;
  std::memmove(reader.block.data(), reader.block.data() + reader.start, pending);
  reader.start = 0;
  reader.end = pending;
  std::size_t wanted = reader.block.size() - pending;
  std::size_t got = std::fread(reader.block.data() + pending, 1, wanted, reader.in);
  reader.end += got;
  // fread keeps reading until it has everything or hits end of file or an
  // error; either way nothing more will come. A read error ends the input,
  // as a failing fgets would.
  if (got < wanted) {
    reader.input_done = true;
  }
}

bool read_line_piece(LineReader& reader, std::string_view& piece) {
  for (;;) {
    const char* first = reader.block.data() + reader.start;
    std::size_t available = reader.end - reader.start;
    std::size_t window = std::min(available, line_piece_limit);
    if (const void* line_feed = std::memchr(first, '\n', window)) {
      std::size_t length = static_cast<const char*>(line_feed) - first + 1;
      piece = std::string_view(first, length);
      reader.start += length;
      return true;
    }
    if (available >= line_piece_limit) {
      // A long line: a full buffer's worth is one piece, the rest follows.
      piece = std::string_view(first, line_piece_limit);
      reader.start += line_piece_limit;
      return true;
    }
    if (reader.input_done) {
      if (available == 0) {
        return false;
      }
      piece = std::string_view(first, available);
      reader.start = reader.end;
      return true;
    }
    refill(reader);
  }
}
