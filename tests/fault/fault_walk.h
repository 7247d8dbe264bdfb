// Walks a run over every single fault: runs it once without a fault to
// learn its output, messages, status and how many calls of each kind it
// makes, then once for every kind K and every N from 1 to that count with
// call N of kind K failing. Each such run must end soundly: status 0 with
// exactly the fault-free output and messages (the fault was absorbed), or
// a non-zero status with one of the messages that its program gives for a
// fault of that kind as the last line of the error stream, only the
// fault-free run's first messages before it (a warning given before the
// fault), and output that is a beginning of the fault-free output (what
// was written stays written; nothing else appears).
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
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

// The endings allowed for each kind of fault, indexed by FaultKind.
using FailureEndings = std::array<std::vector<FailureEnding>, kFaultKinds>;

struct RunOutcome {
  int status = 0;
  std::string out;
  std::string err;
  FaultCounts calls{};
};

// One run with call fail_at of `kind` failing (fail_at 0: no fault).
RunOutcome run_with_fault(const ProgramRun& run, FaultKind kind, long fail_at);

struct FaultWalk {
  FaultCounts tried{};                // faults tried per kind
  std::vector<std::string> problems;  // one line per run that did not end soundly
};

FaultWalk walk_every_fault(const ProgramRun& run, const FailureEndings& endings);

// The walk as a GoogleTest check: fails on any problem (naming each), and
// tells how many faults of each kind it tried, as test properties and on
// standard output. read_piece_limit as for set_read_piece_limit. The run
// must make at least one call of each kind in `seen` (a count of 0 would
// mean that the calls went past the injection unseen).
void expect_sound_under_every_fault(const std::string& program, const ProgramRun& run,
                                    const FailureEndings& endings, std::size_t read_piece_limit,
                                    std::initializer_list<FaultKind> seen = {
                                        FaultKind::allocation, FaultKind::read, FaultKind::write});
