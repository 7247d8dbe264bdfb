#include "fault_streams.h"

#include <cerrno>

#include "fault_injection.h"

CapturingStream::CapturingStream(Role role) : role_(role) {
  cookie_io_functions_t functions{};
  functions.write = &CapturingStream::write_to;
  stream_ = fopencookie(this, "w", functions);
  if (stream_ != nullptr && role_ == Role::errors) std::setvbuf(stream_, nullptr, _IONBF, 0);
}

CapturingStream::~CapturingStream() {
  if (stream_ != nullptr) std::fclose(stream_);
}

ssize_t CapturingStream::write_to(void* cookie, const char* data, std::size_t size) {
  auto* self = static_cast<CapturingStream*>(cookie);
  if (self->role_ == Role::output && fault_now(FaultKind::write)) {
    errno = ENOSPC;
    return 0;  // a cookie's write reports an error as 0 bytes, never as -1
  }
  FaultPause pause;  // the copy's allocations are the harness's, not the program's
  self->bytes_.append(data, size);
  return static_cast<ssize_t>(size);
}
