// Pipes for tests of prompt streaming: the test feeds a program through one
// by hand and keeps it open, and reads the program's output from another.
// Every wait is bounded by a generous limit that only guards against a
// hang; nothing here measures speed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <poll.h>
#include <unistd.h>

inline constexpr int kHangGuardSeconds = 60;
inline constexpr std::chrono::seconds kHangGuard{kHangGuardSeconds};

// Both ends of a pipe, closed when it goes out of scope.
struct TestPipe {
  int read_end = -1;
  int write_end = -1;

  TestPipe() {
    int ends[2];
    if (::pipe(ends) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  ~TestPipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  // Hands the write end to a new owner (a stdio stream, say).
  int release_write() {
    int end = write_end;
    write_end = -1;
    return end;
  }
};

inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads until size bytes have come, the writer has closed, or nothing has
// come for kHangGuardSeconds.
inline std::string read_bytes(int fd, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kHangGuardSeconds * 1000) <= 0) break;
    char block[4096];
    ssize_t got = ::read(fd, block, std::min(sizeof block, size - bytes.size()));
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}
