// The simplest loop doing the bulk of scenelift's work, as a yardstick timed
// beside it: the input split into words at blanks, every word that reads
// whole as a number (std::from_chars) rewritten with six significant digits
// (std::to_chars), everything else copied, the output written in blocks.
// No grammar, no statements: only the cost of the numbers and the bytes.
//   reference_scenelift < scene.old > scene.new

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace {

std::vector<char> output(1 << 20);
std::size_t used = 0;

char* room(std::size_t size) {
  if (output.size() - used < size) {
    if (write(1, output.data(), used) != static_cast<ssize_t>(used)) _exit(1);
    used = 0;
  }
  return output.data() + used;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void convert_word(const char* first, const char* last) {
  std::size_t length = static_cast<std::size_t>(last - first);
  char* out = room(length + 32);
  double value = 0;
  auto [stop, error] = std::from_chars(first, last, value);
  if (error == std::errc() && stop == last) {
    used = static_cast<std::size_t>(
        std::to_chars(out, out + 32, value, std::chars_format::general, 6).ptr - output.data());
  } else {
    std::memcpy(out, first, length);
    used += length;
  }
}

}  // namespace

int main() {
  std::vector<char> input(1 << 20);
  std::size_t pending = 0;
  for (;;) {
    ssize_t got = read(0, input.data() + pending, input.size() - pending);
    if (got < 0) return 1;
    const char* p = input.data();
    const char* end = p + pending + got;
    // A word reaching the end of what was read may go on in the next read.
    const char* stop = end;
    while (got > 0 && stop > p && !is_blank(stop[-1])) --stop;
    while (p < stop) {
      if (is_blank(*p)) {
        *room(1) = *p++;
        ++used;
        continue;
      }
      const char* word = p;
      while (p < stop && !is_blank(*p)) ++p;
      convert_word(word, p);
    }
    pending = static_cast<std::size_t>(end - p);
    if (got == 0) break;
    std::memmove(input.data(), p, pending);
    if (pending == input.size()) input.resize(2 * input.size());
  }
  return write(1, output.data(), used) == static_cast<ssize_t>(used) ? 0 : 1;
}
