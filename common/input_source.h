// Where a program's input comes from: a file descriptor, read with read(2)
// so that each call hands over what has arrived instead of waiting until a
// whole block is full, or text held in memory (tests and fuzz targets).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

struct InputSource {
  int fd = -1;            // read from this descriptor when not negative
  std::string_view text;  // otherwise: what is left of the in-memory input
};

inline InputSource input_from_fd(int fd) { return InputSource{fd, {}}; }
inline InputSource input_from_text(std::string_view text) { return InputSource{-1, text}; }

// Whether a read may have to wait for a writer: a pipe, a terminal or a
// socket may; a regular file and memory never do.
inline bool read_may_wait(const InputSource& source) {
  if (source.fd < 0) return false;
  struct stat status;
  return fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode);
}

// Reads at most size bytes, as many as are available: at least one unless
// the input has ended (0). Returns -1 with errno set on a read error; an
// interrupted call is repeated.
inline std::ptrdiff_t read_some(InputSource& source, char* buffer, std::size_t size) {
  if (source.fd < 0) {
    std::size_t length = std::min(size, source.text.size());
    if (length > 0) std::memcpy(buffer, source.text.data(), length);
    source.text.remove_prefix(length);
    return static_cast<std::ptrdiff_t>(length);
  }
  for (;;) {
    ssize_t got = ::read(source.fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}
