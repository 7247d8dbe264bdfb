#include "fault_streams.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "fault_injection.h"

namespace {

// Room for the largest output of the representative runs, and then some;
// the pages are only taken as they are written.
constexpr std::size_t kMappingSize = std::size_t{64} << 20;

}  // namespace

CapturingStream::CapturingStream(Role role) : role_(role) {
  void* memory = mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return;
  shared_ = static_cast<Shared*>(memory);
  shared_->size = 0;
  cookie_io_functions_t functions{};
  functions.write = &CapturingStream::write_to;
  stream_ = fopencookie(this, "w", functions);
  if (stream_ != nullptr && role_ == Role::errors) std::setvbuf(stream_, nullptr, _IONBF, 0);
}

CapturingStream::~CapturingStream() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (shared_ != nullptr) munmap(shared_, kMappingSize);
}

std::string CapturingStream::bytes() const {
  return shared_ == nullptr ? std::string() : std::string(shared_->data, shared_->size);
}

ssize_t CapturingStream::write_to(void* cookie, const char* data, std::size_t size) {
  auto* self = static_cast<CapturingStream*>(cookie);
  if (self->role_ == Role::output && fault_now(FaultKind::write)) {
    errno = ENOSPC;
    return 0;  // a cookie's write reports an error as 0 bytes, never as -1
  }
  std::size_t room = kMappingSize - offsetof(Shared, data) - self->shared_->size;
  if (size > room) {
    errno = EFBIG;
    return 0;
  }
  std::memcpy(self->shared_->data + self->shared_->size, data, size);
  self->shared_->size += size;
  return static_cast<ssize_t>(size);
}
