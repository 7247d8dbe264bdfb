// Converted rows held on disk while --flip writes into a pipe: a pipe takes
// the last row first, and a format that only decodes forwards (PNG, JPEG)
// would otherwise be decoded again for every strip read bottom to top. The
// grid is converted once, top to bottom, into an unnamed temporary file in
// $TMPDIR (gone when closed, whatever ends the run), then written out
// bottom row first.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster_input.h"

namespace hfimport {

struct RowSpool {
  int fd = -1;
  RowSpool() = default;
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;
  ~RowSpool() {
    if (fd >= 0) ::close(fd);
  }
};

inline void fail_spool(int error_number) {
  throw RasterFailure{std::string("no room for the flipped grid in the temporary folder: ") +
                      std::strerror(error_number)};
}

inline void open_spool(RowSpool& spool) {
  const char* folder = std::getenv("TMPDIR");
  std::string where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  spool.fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool.fd >= 0) return;
  std::string pattern = where + "/hfimport-XXXXXX";  // where O_TMPFILE is not supported
  spool.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (spool.fd < 0) fail_spool(errno);
  ::unlink(pattern.c_str());
}

inline void spool_io(bool writing, const RowSpool& spool, void* bytes, std::size_t size,
                     long long offset) {
  auto* at = static_cast<char*>(bytes);
  while (size > 0) {
    ssize_t done =
        writing ? ::pwrite(spool.fd, at, size, offset) : ::pread(spool.fd, at, size, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) fail_spool(done < 0 ? errno : EIO);
    at += done;
    size -= static_cast<std::size_t>(done);
    offset += done;
  }
}

}  // namespace hfimport
