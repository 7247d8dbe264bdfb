// Walks a run over every fault: runs it once without a fault to learn its
// output, messages, status and how many calls of each kind it makes, then
// once for every kind K and every N from 1 to that count with call N of
// kind K failing, and once more with call N and every later call of kind K
// failing (a persistent fault). Each such run must end soundly: status 0
// with exactly the fault-free output and messages (the fault was absorbed),
// or a non-zero status with one of the messages that its program gives for
// a fault of that kind as the last line of the error stream, only the
// fault-free run's first messages before it (a warning given before the
// fault), and output that is a beginning of the fault-free output (what
// was written stays written; nothing else appears).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fault_injection.h"

// One in-process run of a program, writing to the given streams; returns
// its exit status.
using ProgramRun = std::function<int(std::FILE* out, std::FILE* err)>;

// A way a run may end when a fault stopped it: the status and the whole
// error stream (one message with its line end).
struct FailureEnding {
  int status;
  std::string message;
  // The message only begins so (a library's own report follows); it is
  // still one line.
  bool prefix_only = false;
};

// The endings allowed for each kind of fault.
using FailureEndings = PerFaultKind<std::vector<FailureEnding>>;

struct RunOutcome {
  int status = 0;
  std::string out;
  std::string err;
  FaultCounts calls{};
};

// One run with call fail_at of `kind` failing as `mode` says (fail_at 0:
// no fault).
RunOutcome run_with_fault(const ProgramRun& run, FaultKind kind, long fail_at,
                          FaultMode mode = FaultMode::transient);

struct WalkOptions {
  // As for set_read_piece_limit.
  std::size_t read_piece_limit = 0;
  // The kinds the run must make at least one call of (a count of 0 would
  // mean that the calls went past the injection unseen).
  PerFaultKind<bool> seen{.allocation = true, .open = false, .read = true, .write = true};
  // The kinds also walked with persistent faults.
  PerFaultKind<bool> persistent{.allocation = true, .open = true, .read = true, .write = true};
};

struct FaultWalk {
  FaultCounts tried{};                // transient faults tried per kind
  FaultCounts tried_persistent{};     // persistent faults tried per kind
  std::vector<std::string> problems;  // one line per run that did not end soundly
};

FaultWalk walk_every_fault(const ProgramRun& run, const FailureEndings& endings,
                           const PerFaultKind<bool>& persistent);

// The walk as a GoogleTest check: fails on any problem (naming each), and
// tells how many faults of each kind and mode it tried, as test properties
// and on standard output.
void expect_sound_under_every_fault(const std::string& program, const ProgramRun& run,
                                    const FailureEndings& endings, const WalkOptions& options = {});
