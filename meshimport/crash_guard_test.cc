// The child process the import runs in: each way its work can end, signals
// passed on from the parent, and no child left behind when the parent dies.
#include "crash_guard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "memory_limit.h"
#include "options.h"
#include "test_support.h"

namespace meshimport {
namespace {

RunResult guarded(const std::function<int()>& work) {
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_guarded(work, "m.ply", kNoMemoryLimit, 0, out, err);
  });
}

TEST(CrashGuard, EveryEndingOfTheWork) {
  TestPipe closed;
  ::close(closed.read_end);
  closed.read_end = -1;
  struct Row {
    const char* ending;
    std::function<int()> work;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {"returns 3", [] { return 3; }, 3, ""},
      {"a crash",
       [] {
         std::signal(SIGSEGV, SIG_DFL);  // past any sanitizer's handler
         std::raise(SIGSEGV);
         return 0;
       },
       1, "meshimport: m.ply: the import stopped with signal 11 (Segmentation fault)\n"},
      {"a write into a pipe nobody reads",
       [&] {
         std::signal(SIGPIPE, SIG_DFL);
         for (;;)
           if (::write(closed.write_end, "x", 1) < 0) return 5;
       },
       kStatusSignalBase + SIGPIPE, ""},
      {"a throw", []() -> int { throw std::runtime_error("odd state"); }, 1,
       "meshimport: m.ply: odd state\n"},
      {"a throw of memory", []() -> int { throw std::bad_alloc(); }, 1,
       "meshimport: out of memory\n"},
      {"a throw of anything", []() -> int { throw 42; }, 1,
       "meshimport: m.ply: the import failed\n"},
  };
  for (const Row& row : rows) {
    RunResult result = guarded(row.work);
    EXPECT_EQ(result.status, row.status) << row.ending;
    EXPECT_EQ(result.err, row.err) << row.ending;
  }
}

// Out of memory under the cap names the file and the cap.
TEST(CrashGuard, MemoryCapNamedWhenItIsReached) {
  // Without the cap the work below would take all memory.
  if (!memory_cap_available()) GTEST_SKIP() << "no memory cap beside an address sanitizer";
  RunResult result = run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_guarded(
        []() -> int {
          std::string grow;
          for (;;) grow.append(std::size_t{1} << 20, 'x');
        },
        "m.ply", std::uint64_t{256} << 20, 0, out, err);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "meshimport: m.ply: out of memory (the import is limited to 256.0 MiB, see "
            "--memory-limit)\n");
}

// Work that spins without end meets the processor-time cap.
TEST(CrashGuard, SpinningWorkStopsAtTheTimeCap) {
  RunResult result = run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_guarded(
        []() -> int {
          std::atomic<unsigned> spin{0};
          for (;;) spin.fetch_add(1, std::memory_order_relaxed);
        },
        "m.ply", kNoMemoryLimit, 1, out, err);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "meshimport: m.ply: the import took more than 1 s of processor time\n");
}

// Waits for one line from a pipe, bounded so that a fault cannot hang the test.
std::string line_from(int fd) {
  std::string text;
  for (std::string c; (c = read_bytes(fd, 1)) != "" && c != "\n";) text += c;
  return text;
}

bool process_gone(pid_t pid) {
  auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, command, state;
    if (!(stat >> pid_field >> command >> state) || state == "Z" || state == "X") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A parent running a slow import, the id of its import child, and how the
// parent ended after it was sent signal_number.
struct ParentEnding {
  int wait_status = 0;
  bool child_gone = false;
};

ParentEnding end_parent_with(int signal_number) {
  ParentEnding ending;
  TestPipe ready;
  std::fflush(nullptr);
  pid_t parent = fork();
  if (parent == 0) {
    ::close(ready.read_end);
    int write_end = ready.write_end;
    StreamHandle sink = open_stream("/dev/null", "wb");
    int status = run_guarded(
        [write_end] {
          std::string line = std::to_string(getpid()) + "\n";
          if (::write(write_end, line.data(), line.size()) < 0) return 9;
          for (;;) pause();
        },
        "slow.ply", kNoMemoryLimit, 0, sink.get(), sink.get());
    end_by_signal_passed_on(status);
    _exit(status);
  }
  ::close(ready.write_end);
  ready.write_end = -1;
  std::string child = line_from(ready.read_end);
  EXPECT_FALSE(child.empty());
  kill(parent, signal_number);
  waitpid(parent, &ending.wait_status, 0);
  ending.child_gone = child.empty() || process_gone(std::stoi(child));
  if (!ending.child_gone) kill(std::stoi(child), SIGKILL);
  return ending;
}

TEST(CrashGuard, NoChildOutlivesItsParent) {
  for (int signal_number : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    ParentEnding ending = end_parent_with(signal_number);
    EXPECT_TRUE(ending.child_gone) << strsignal(signal_number);
    // A signal passed on ends the parent as it would have ended alone.
    EXPECT_TRUE(WIFSIGNALED(ending.wait_status)) << strsignal(signal_number);
    if (WIFSIGNALED(ending.wait_status)) {
      EXPECT_EQ(WTERMSIG(ending.wait_status), signal_number) << strsignal(signal_number);
    }
  }
}

}  // namespace
}  // namespace meshimport
