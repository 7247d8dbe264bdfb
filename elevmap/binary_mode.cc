#include "binary_mode.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

void set_binary_mode([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
  // Flush first: data already buffered must still go out as it was meant.
  std::fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
#endif
}

void set_binary_mode([[maybe_unused]] int fd) {
#ifdef _WIN32
  _setmode(fd, _O_BINARY);
#endif
}
