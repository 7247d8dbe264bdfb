// A stdio stream whose bytes are kept in memory, for the runs under fault
// injection. The writes of an output stream are the calls of FaultKind::write:
// stdio hands its buffer to the stream's write function, which fails with
// ENOSPC when it is that call's turn, as a full disk would. The memory is
// shared with child processes, so that what a child writes (meshimport's
// import runs in one) is kept too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CapturingStream {
 public:
  enum class Role {
    output,  // fully buffered, like standard output to a file; writes can fail
    errors,  // unbuffered, like standard error; never fails
  };

  explicit CapturingStream(Role role);
  ~CapturingStream();
  CapturingStream(const CapturingStream&) = delete;
  CapturingStream& operator=(const CapturingStream&) = delete;

  std::FILE* get() const { return stream_; }
  // What the stream's write function has accepted so far: what a file
  // would hold, without what stdio still buffers.
  std::string bytes() const;

 private:
  struct Shared {
    std::size_t size;
    char data[1];  // the rest of the mapping
  };
  static ssize_t write_to(void* cookie, const char* data, std::size_t size);

  Role role_;
  Shared* shared_ = nullptr;
  std::FILE* stream_ = nullptr;
};
