// Test-only fault injection. While armed it counts the allocations, file
// opens, input reads and output writes that a run makes, and makes call
// number N of one kind fail the way the machine would: an allocation throws
// std::bad_alloc (or returns null where it must not throw), an open fails
// with ENOMEM, a read with EIO, a write with ENOSPC. A transient fault fails
// that one call; a persistent one fails it and every later call of its kind,
// as memory that has run out or a disk that has filled up stays so.
//
// Linked only into the fault tests: fault_injection.cc replaces the global
// operator new family and wraps open, fopen and read at link time (see
// CMakeLists.txt); output writes are counted by the stream double of
// fault_streams.h. The programs themselves carry no hook at all.
#pragma once

#include <array>
#include <cstddef>

enum class FaultKind { allocation, open, read, write };
inline constexpr std::array<FaultKind, 4> kAllFaultKinds = {FaultKind::allocation, FaultKind::open,
                                                            FaultKind::read, FaultKind::write};

const char* fault_kind_name(FaultKind kind);

enum class FaultMode {
  transient,   // call N fails, the calls after it succeed
  persistent,  // call N and every call of its kind after it fail
};

const char* fault_mode_name(FaultMode mode);

// One value for each kind of call, by name.
template <typename T>
struct PerFaultKind {
  T allocation{};
  T open{};
  T read{};
  T write{};
};

template <typename T>
T& of_kind(PerFaultKind<T>& values, FaultKind kind) {
  switch (kind) {
    case FaultKind::allocation: return values.allocation;
    case FaultKind::open: return values.open;
    case FaultKind::read: return values.read;
    case FaultKind::write: break;
  }
  return values.write;
}

template <typename T>
const T& of_kind(const PerFaultKind<T>& values, FaultKind kind) {
  return of_kind(const_cast<PerFaultKind<T>&>(values), kind);
}

// Calls counted per kind.
using FaultCounts = PerFaultKind<long>;

// Starts counting every kind from zero. With fail_at > 0, call number
// fail_at of `kind` fails, and with FaultMode::persistent every later call
// of that kind too.
void arm_faults(FaultKind kind = FaultKind::allocation, long fail_at = 0,
                FaultMode mode = FaultMode::transient);

// Stops counting and failing; returns the calls counted since arm_faults.
FaultCounts disarm_faults();

// Counts one call of `kind` when armed; true when this call is to fail.
bool fault_now(FaultKind kind);

// While armed, a read returns at most this many bytes (0: as many as asked).
// Short reads are what pipes deliver anyway; they make a small input take
// many reads, so that a failing read lands inside numbers, tokens and lines.
void set_read_piece_limit(std::size_t bytes);

// Holds counting off while test code runs inside a run (the stream double
// storing what the program wrote), so that the harness's own allocations
// are neither counted nor failed.
class FaultPause {
 public:
  FaultPause();
  ~FaultPause();
  FaultPause(const FaultPause&) = delete;
  FaultPause& operator=(const FaultPause&) = delete;

 private:
  bool was_armed_;
};
