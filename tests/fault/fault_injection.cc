// The counters, the replaced operator new family and the link-time wrappers
// of open, fopen, read and __read_chk (read in a fortified build):
// -Wl,--wrap=SYMBOL sends the program's calls of SYMBOL to __wrap_SYMBOL,
// and __real_SYMBOL is the C library's.
#include "fault_injection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

struct FaultState {
  bool armed = false;
  FaultKind failing_kind = FaultKind::allocation;
  long fail_at = 0;
  FaultMode mode = FaultMode::transient;
  FaultCounts counts{};
  std::size_t read_piece_limit = 0;
};

// In memory shared with child processes: a program that does part of its
// work in a child (meshimport) is counted and failed there as well, and its
// parent sees the counts. Mapped, not allocated, on the first use, which may
// come from an operator new before main.
FaultState& shared_state() {
  static FaultState* state = [] {
    void* memory = mmap(nullptr, sizeof(FaultState), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) std::abort();
    return new (memory) FaultState();
  }();
  return *state;
}

// While armed, a read asks for no more than the piece limit.
std::size_t limited_read_size(std::size_t size) {
  const FaultState& state = shared_state();
  if (state.armed && state.read_piece_limit > 0 && size > state.read_piece_limit)
    return state.read_piece_limit;
  return size;
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (fault_now(FaultKind::allocation)) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

const char* fault_kind_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::allocation: return "allocation";
    case FaultKind::open: return "open";
    case FaultKind::read: return "read";
    case FaultKind::write: return "write";
  }
  return "?";
}

const char* fault_mode_name(FaultMode mode) {
  return mode == FaultMode::persistent ? "persistent" : "transient";
}

void arm_faults(FaultKind kind, long fail_at, FaultMode mode) {
  FaultState& state = shared_state();
  state.counts = FaultCounts{};
  state.failing_kind = kind;
  state.fail_at = fail_at;
  state.mode = mode;
  state.armed = true;
}

FaultCounts disarm_faults() {
  FaultState& state = shared_state();
  state.armed = false;
  return state.counts;
}

bool fault_now(FaultKind kind) {
  FaultState& state = shared_state();
  if (!state.armed) return false;
  // Atomic: a program may make its calls from two threads (scenelift scans
  // on a second one).
  long call = __atomic_add_fetch(&of_kind(state.counts, kind), 1, __ATOMIC_SEQ_CST);
  if (kind != state.failing_kind || state.fail_at <= 0) return false;
  return state.mode == FaultMode::persistent ? call >= state.fail_at : call == state.fail_at;
}

void set_read_piece_limit(std::size_t bytes) { shared_state().read_piece_limit = bytes; }

FaultPause::FaultPause() : was_armed_(shared_state().armed) { shared_state().armed = false; }
FaultPause::~FaultPause() { shared_state().armed = was_armed_; }

// The whole operator new family; every form of delete frees with free.
void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}

extern "C" {

int __real_open(const char* path, int flags, ...);
std::FILE* __real_fopen(const char* path, const char* mode);
ssize_t __real_read(int fd, void* buffer, std::size_t size);
ssize_t __real___read_chk(int fd, void* buffer, std::size_t size, std::size_t buffer_size);

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    std::va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, unsigned));
    va_end(rest);
  }
  if (fault_now(FaultKind::open)) {
    errno = ENOMEM;
    return -1;
  }
  return __real_open(path, flags, mode);
}

std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (fault_now(FaultKind::open)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_fopen(path, mode);
}

ssize_t __wrap_read(int fd, void* buffer, std::size_t size) {
  if (fault_now(FaultKind::read)) {
    errno = EIO;
    return -1;
  }
  size = limited_read_size(size);
  return __real_read(fd, buffer, size);
}

// What a fortified build calls where it knows the buffer's size.
ssize_t __wrap___read_chk(int fd, void* buffer, std::size_t size, std::size_t buffer_size) {
  if (fault_now(FaultKind::read)) {
    errno = EIO;
    return -1;
  }
  size = limited_read_size(size);
  return __real___read_chk(fd, buffer, size, buffer_size);
}

}  // extern "C"
