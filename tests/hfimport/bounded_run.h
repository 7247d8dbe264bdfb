// A whole run of hfimport's or hfinfo's function in a child process, under
// bounds of processor time and address space that only a runaway would
// reach, and a hang guard (SIGALRM) that only a blocked run would: a
// hostile input that made a run hang, spin or take memory without end
// fails its test (status -1 and a line saying so) instead of taking the
// test process, or the machine, with it. The child is the test process
// itself, so the run is the same code as in-process.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "test_support.h"

inline constexpr rlim_t kBoundedProcessorSeconds = 30;
// Address space a run may take beyond what the test process holds (a
// sanitizer's shadow included): a file that asks for more is refused long
// before.
inline constexpr unsigned long long kBoundedMoreMemory = 2ull << 30;

inline unsigned long long address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// `run(out, err)` returns the run's status.
template <typename Run>
RunResult bounded_run(Run run) {
  StreamHandle out = temporary_stream();
  StreamHandle err = temporary_stream();
  if (!out || !err) return RunResult{"", "no temporary file", -1};
  std::fflush(nullptr);
  const rlim_t memory_limit = address_space_in_use() + kBoundedMoreMemory;
  pid_t child = ::fork();
  if (child < 0) return RunResult{"", "no child process", -1};
  if (child == 0) {
    rlimit time{kBoundedProcessorSeconds, kBoundedProcessorSeconds};
    rlimit memory{memory_limit, memory_limit};
    ::setrlimit(RLIMIT_CPU, &time);
    ::setrlimit(RLIMIT_AS, &memory);
    ::alarm(kHangGuardSeconds);
    int status = run(out.get(), err.get());
    std::fflush(out.get());
    std::fflush(err.get());
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result{read_stream(out.get()), read_stream(err.get()), -1};
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else {
    result.err += "[ended by signal " + std::to_string(WTERMSIG(status)) +
                  ": past the bound of time or memory]\n";
  }
  return result;
}
