// What the programs' tests share: the result of one run, stream handles
// that close themselves (a failing assertion leaks nothing), and pipes for
// tests of prompt streaming, and scratch directories. Every wait on a pipe
// is bounded by a generous limit that only guards against a hang; nothing
// here measures speed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

struct RunResult {
  std::string out;
  std::string err;
  int status;
};

struct CloseStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using StreamHandle = std::unique_ptr<std::FILE, CloseStream>;

// An empty temporary file, removed when closed.
inline StreamHandle temporary_stream() { return StreamHandle(std::tmpfile()); }

// A temporary file holding bytes, positioned at its start.
inline StreamHandle stream_holding(std::string_view bytes) {
  StreamHandle stream = temporary_stream();
  if (stream) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
    std::rewind(stream.get());
  }
  return stream;
}

// A stream on a path, such as "/dev/full" for writes that fail.
inline StreamHandle open_stream(const char* path, const char* mode) {
  return StreamHandle(std::fopen(path, mode));
}

// Everything in a file stream, from its start.
inline std::string read_stream(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string bytes;
  char block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) bytes.append(block, got);
  return bytes;
}

// Runs run(out, err) with temporary files as the two streams.
template <typename Run>
RunResult run_capturing(Run run) {
  StreamHandle out = temporary_stream();
  StreamHandle err = temporary_stream();
  if (!out || !err) return RunResult{"", "no temporary file", -1};
  int status = run(out.get(), err.get());
  return RunResult{read_stream(out.get()), read_stream(err.get()), status};
}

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
  // Hands an end to a new owner (a stdio stream, say).
  int release_read() {
    int end = read_end;
    read_end = -1;
    return end;
  }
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

// A directory of generated input files for one test, under $TMPDIR (in the
// build tree under ctest), removed with everything in it afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Writes a file of that name and returns its path ("" on failure).
  std::string write(const std::string& name, std::string_view bytes) const {
    std::string file = path_ + "/" + name;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "";
    bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return written ? file : "";
  }

 private:
  std::string path_;
};
