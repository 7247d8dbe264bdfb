// The simplest correct loop doing elevmap's work on well-formed input, as a
// yardstick timed beside it: memchr for the line ends, std::from_chars per
// line, little-endian 4-byte items written in blocks. It checks nothing a
// well-formed height list does not need.
//   reference_elevmap < heights.txt > heights.hf

#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> output(1 << 20);
std::size_t used = 0;

void put_item(std::uint32_t item) {
  if (used == output.size()) {
    if (write(1, output.data(), used) != static_cast<ssize_t>(used)) _exit(1);
    used = 0;
  }
  for (int k = 0; k < 4; ++k) output[used++] = static_cast<unsigned char>(item >> (8 * k));
}

void convert_line(const char* first, const char* last, bool grid_size) {
  if (grid_size) {
    std::int32_t size = 0;
    std::from_chars(first, last, size);
    put_item(static_cast<std::uint32_t>(size));
  } else {
    float height = 0;
    std::from_chars(first, last, height);
    put_item(std::bit_cast<std::uint32_t>(height));
  }
}

}  // namespace

int main() {
  std::vector<char> input(1 << 20);
  std::size_t pending = 0;
  bool first_line = true;
  for (;;) {
    ssize_t got = read(0, input.data() + pending, input.size() - pending);
    if (got < 0) return 1;
    const char* p = input.data();
    const char* end = p + pending + got;
    while (const void* line_feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      convert_line(p, static_cast<const char*>(line_feed), first_line);
      first_line = false;
      p = static_cast<const char*>(line_feed) + 1;
    }
    pending = static_cast<std::size_t>(end - p);
    if (got == 0) {
      if (pending > 0) convert_line(p, end, first_line);
      break;
    }
    std::memmove(input.data(), p, pending);
  }
  return write(1, output.data(), used) == static_cast<ssize_t>(used) ? 0 : 1;
}
