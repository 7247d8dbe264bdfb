#include "fault_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "fault_streams.h"

namespace {

// The status recorded for a run that an exception left (no real status is
// negative).
constexpr int kEscapedException = -1;

// Built by appending: operator+ chains of strings trip a false alarm of
// g++ 12's -Wrestrict.
std::string describe(const RunOutcome& outcome) {
  std::string text = "status ";
  text.append(std::to_string(outcome.status)).append(", ");
  text.append(std::to_string(outcome.out.size())).append(" bytes out, messages \"");
  for (char c : outcome.err) text.append(c == '\n' ? "\\n" : std::string(1, c));
  return text.append("\"");
}

// Empty when the faulted run ended soundly; otherwise what is wrong.
std::string judge(const RunOutcome& fault_free, const RunOutcome& faulted,
                  const std::vector<FailureEnding>& endings) {
  if (faulted.status == kEscapedException)
    return "an exception escaped the run: " + describe(faulted);
  if (faulted.status == 0) {
    if (faulted.out == fault_free.out && faulted.err == fault_free.err) return "";
    return "success with other output or messages: " + describe(faulted);
  }
  // The last line says what failed; the lines before it, if any, are the
  // fault-free run's first messages (a warning given before the fault).
  std::size_t last_line =
      faulted.err.rfind('\n', faulted.err.size() < 2 ? 0 : faulted.err.size() - 2);
  last_line = last_line == std::string::npos ? 0 : last_line + 1;
  std::string earlier = faulted.err.substr(0, last_line);
  std::string message = faulted.err.substr(last_line);
  if (fault_free.err.compare(0, earlier.size(), earlier) != 0)
    return "messages that are not the fault-free run's: " + describe(faulted);
  bool known_ending = false;
  for (const FailureEnding& ending : endings) {
    bool message_fits = ending.prefix_only
                            ? message.compare(0, ending.message.size(), ending.message) == 0 &&
                                  !message.empty() && message.back() == '\n'
                            : message == ending.message;
    known_ending = known_ending || (faulted.status == ending.status && message_fits);
  }
  if (!known_ending) return "not one of the messages for this fault: " + describe(faulted);
  if (fault_free.out.compare(0, faulted.out.size(), faulted.out) != 0 ||
      faulted.out.size() > fault_free.out.size())
    return "output that is no beginning of the fault-free output: " + describe(faulted);
  return "";
}

}  // namespace

RunOutcome run_with_fault(const ProgramRun& run, FaultKind kind, long fail_at, FaultMode mode) {
  CapturingStream out(CapturingStream::Role::output);
  CapturingStream err(CapturingStream::Role::errors);
  RunOutcome outcome;
  // A thread of its own, as a process would have: thread-local state that a
  // library leaves behind when a fault cut it short (GDAL's guard against
  // opening a file recursively) does not carry over into the next run.
  std::thread runner([&] {
    arm_faults(kind, fail_at, mode);
    try {
      outcome.status = run(out.get(), err.get());
    } catch (...) {
      // In the program itself this would end in std::terminate.
      outcome.status = kEscapedException;
    }
    outcome.calls = disarm_faults();
  });
  runner.join();
  // What reached the streams by the end of the run: a program flushes its
  // output itself before it returns.
  outcome.out = out.bytes();
  outcome.err = err.bytes();
  return outcome;
}

namespace {

// Every N of one kind in one mode; returns how many faults were tried.
long walk_kind(const ProgramRun& run, const RunOutcome& fault_free, FaultKind kind, FaultMode mode,
               const std::vector<FailureEnding>& endings, std::vector<std::string>& problems) {
  long calls = of_kind(fault_free.calls, kind);
  for (long n = 1; n <= calls; ++n) {
    RunOutcome faulted = run_with_fault(run, kind, n, mode);
    std::string problem = judge(fault_free, faulted, endings);
    if (problem.empty()) continue;
    std::string line = fault_mode_name(mode);
    line.append(" ").append(fault_kind_name(kind)).append(" ").append(std::to_string(n));
    problems.push_back(line.append(" failing: ").append(problem));
  }
  return calls;
}

}  // namespace

FaultWalk walk_every_fault(const ProgramRun& run, const FailureEndings& endings,
                           const PerFaultKind<bool>& persistent) {
  FaultWalk walk;
  RunOutcome fault_free = run_with_fault(run, FaultKind::allocation, 0);
  if (fault_free.status != 0) {
    walk.problems.push_back("the run without a fault fails: " + describe(fault_free));
    return walk;
  }
  for (FaultKind kind : kAllFaultKinds) {
    const std::vector<FailureEnding>& kind_endings = of_kind(endings, kind);
    of_kind(walk.tried, kind) =
        walk_kind(run, fault_free, kind, FaultMode::transient, kind_endings, walk.problems);
    if (of_kind(persistent, kind)) {
      of_kind(walk.tried_persistent, kind) =
          walk_kind(run, fault_free, kind, FaultMode::persistent, kind_endings, walk.problems);
    }
  }
  return walk;
}

void expect_sound_under_every_fault(const std::string& program, const ProgramRun& run,
                                    const FailureEndings& endings, const WalkOptions& options) {
  // Short reads change how the input arrives, never what comes out.
  RunOutcome whole_reads = run_with_fault(run, FaultKind::allocation, 0);
  set_read_piece_limit(options.read_piece_limit);
  RunOutcome short_reads = run_with_fault(run, FaultKind::allocation, 0);
  EXPECT_EQ(short_reads.status, whole_reads.status);
  EXPECT_EQ(short_reads.out, whole_reads.out);
  EXPECT_EQ(short_reads.err, whole_reads.err);

  FaultWalk walk = walk_every_fault(run, endings, options.persistent);
  set_read_piece_limit(0);
  for (FaultKind kind : kAllFaultKinds) {
    if (of_kind(options.seen, kind)) {
      EXPECT_GT(of_kind(walk.tried, kind), 0) << fault_kind_name(kind);
    }
  }

  std::string summary = program + ": faults tried:";
  for (FaultKind kind : kAllFaultKinds) {
    std::string name = fault_kind_name(kind);
    long tried = of_kind(walk.tried, kind);
    long tried_persistent = of_kind(walk.tried_persistent, kind);
    ::testing::Test::RecordProperty(name + "_faults", std::to_string(tried));
    ::testing::Test::RecordProperty("persistent_" + name + "_faults",
                                    std::to_string(tried_persistent));
    summary.append(" ").append(std::to_string(tried)).append(" ").append(name);
    summary.append(" (").append(std::to_string(tried_persistent)).append(" persistent)");
  }
  std::printf("%s\n", summary.c_str());
  std::fflush(stdout);

  // The first few problems in full; the rest would only repeat them.
  constexpr std::size_t kProblemsShown = 20;
  for (std::size_t k = 0; k < walk.problems.size() && k < kProblemsShown; ++k)
    ADD_FAILURE() << program << ": " << walk.problems[k];
  EXPECT_EQ(walk.problems.size(), 0u) << program << ": runs that did not end soundly";
}
