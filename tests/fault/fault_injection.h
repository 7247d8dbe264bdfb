// Test-only fault injection. While armed it counts the allocations, file
// opens, input reads and output writes that a run makes, and makes call
// number N of one kind fail the way the machine would: an allocation throws
// std::bad_alloc (or returns null where it must not throw), an open fails
// with ENOMEM, a read with EIO, a write with ENOSPC.
//
// Linked only into the fault tests: fault_injection.cc replaces the global
// operator new family and wraps open, fopen and read at link time (see
// CMakeLists.txt); output writes are counted by the stream double of
// fault_streams.h. The programs themselves carry no hook at all.
#pragma once

#include <array>
#include <cstddef>

enum class FaultKind { allocation, open, read, write };
inline constexpr std::size_t kFaultKinds = 4;
inline constexpr std::array<FaultKind, kFaultKinds> kAllFaultKinds = {
    FaultKind::allocation, FaultKind::open, FaultKind::read, FaultKind::write};

const char* fault_kind_name(FaultKind kind);

// Calls counted per kind, indexed by FaultKind.
using FaultCounts = std::array<long, kFaultKinds>;

// Starts counting every kind from zero. With fail_at > 0, call number
// fail_at of `kind` fails (only that one; the calls after it succeed).
void arm_faults(FaultKind kind = FaultKind::allocation, long fail_at = 0);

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
