#include "crash_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>

#include "memory_limit.h"
#include "meshimport.h"

namespace meshimport {
namespace {

// The signals that end a program from outside, passed on to the child.
constexpr int kPassedOn[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kPassedOnCount = sizeof kPassedOn / sizeof kPassedOn[0];

volatile sig_atomic_t child_process = 0;
volatile sig_atomic_t signal_passed_on = 0;

extern "C" void pass_on(int signal_number) {
  signal_passed_on = signal_number;
  if (child_process > 0) kill(static_cast<pid_t>(child_process), signal_number);
}

void put_text(std::FILE* err, const char* text) { std::fputs(text, err); }

// The child's whole life: the cap, the work, and whatever escapes it,
// reported without allocating.
int run_child(const std::function<int()>& work, const std::string& name, std::uint64_t memory_limit,
              std::FILE* out, std::FILE* err) {
  apply_memory_limit(memory_limit, name);  // refused: the import runs uncapped
  int status = kStatusFailure;
  try {
    status = work();
  } catch (const std::bad_alloc&) {
    put_text(err, out_of_memory_text());
  } catch (const std::exception& error) {
    put_text(err, "meshimport: ");
    put_text(err, name.c_str());
    put_text(err, ": ");
    put_text(err, error.what());
    put_text(err, "\n");
  } catch (...) {
    put_text(err, "meshimport: ");
    put_text(err, name.c_str());
    put_text(err, ": the import failed\n");
  }
  std::fflush(out);
  std::fflush(err);
  return status;
}

// Whether the children waited for so far took at least seconds of
// processor time: a SIGKILL then came from the hard cap.
bool used_time(int seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return false;
  double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return used >= seconds;
}

int wait_for(pid_t child) {
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return wait_status;
}

}  // namespace

int run_guarded(const std::function<int()>& work, const std::string& name,
                std::uint64_t memory_limit, int seconds, std::FILE* out, std::FILE* err) {
  // Whatever is buffered now would otherwise be written by both processes.
  std::fflush(out);
  std::fflush(err);
  // Held back until the parent passes them on, so that none arriving
  // between fork and that point is lost or ends the parent alone.
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal_number : kPassedOn) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return work();
  }
  if (child == 0) {
    // Dies with the parent; a parent already gone has missed the moment.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kStatusFailure);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (seconds > 0) {
      // SIGXCPU at the soft cap; the hard one a little later, in case the
      // signal is caught or ignored.
      rlimit time{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds) + 5};
      setrlimit(RLIMIT_CPU, &time);
    }
    _exit(run_child(work, name, memory_limit, out, err));  // the parent's state is the parent's
  }
  signal_passed_on = 0;
  child_process = child;
  struct sigaction passing {};
  passing.sa_handler = pass_on;
  sigemptyset(&passing.sa_mask);
  struct sigaction before[kPassedOnCount];
  for (int i = 0; i < kPassedOnCount; ++i) {
    sigaction(kPassedOn[i], nullptr, &before[i]);
    if (before[i].sa_handler != SIG_IGN) sigaction(kPassedOn[i], &passing, nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int wait_status = wait_for(child);
  for (int i = 0; i < kPassedOnCount; ++i) sigaction(kPassedOn[i], &before[i], nullptr);
  child_process = 0;

  if (wait_status < 0) return kStatusFailure;
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  int signal_number = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  if (signal_number == SIGPIPE || (signal_number != 0 && signal_number == signal_passed_on))
    return kStatusSignalBase + signal_number;
  // Written in pieces: memory may be short because of what the child did.
  char number[32];
  if (seconds > 0 &&
      (signal_number == SIGXCPU || (signal_number == SIGKILL && used_time(seconds)))) {
    std::snprintf(number, sizeof number, "%d", seconds);
    for (const char* piece : {"meshimport: ", name.c_str(), ": the import took more than ",
                              static_cast<const char*>(number), " s of processor time\n"})
      put_text(err, piece);
    std::fflush(err);
    return kStatusFailure;
  }
  std::snprintf(number, sizeof number, "%d", signal_number);
  for (const char* piece : {"meshimport: ", name.c_str(), ": the import stopped with signal ",
                            static_cast<const char*>(number), " (",
                            static_cast<const char*>(strsignal(signal_number)), ")\n"})
    put_text(err, piece);
  std::fflush(err);
  return kStatusFailure;
}

void end_by_signal_passed_on(int status) {
  int signal_number = status - kStatusSignalBase;
  if (signal_number <= 0 || signal_number >= NSIG) return;
  std::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

}  // namespace meshimport
