#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "output_file.h"

namespace {

// Process-wide by nature: a signal reaches the process, not a run.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_signal(int) { requested.store(true, std::memory_order_relaxed); }

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// The first signal asks the run to stop; the second removes the temporary
// files being written and ends the program. A thread of its own takes
// them, as a handler could not safely do the second.
void take_signals(sigset_t set) {
  for (int count = 0;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (++count == 1) {
      requested.store(true);
      continue;
    }
    remove_temporaries_in_progress();
    ::_exit(128 + signal);
  }
}

}  // namespace

void install_interrupt_handler() {
  // Blocked here, before any other thread starts, so that every thread
  // inherits the mask and only the taker sees the signals.
  sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    std::thread(take_signals, set).detach();
  } catch (const std::system_error&) {  // no thread to be had: a handler for the first
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second one ends the program
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }
}

void request_interrupt() { requested.store(true); }
bool interrupt_requested() { return requested.load(std::memory_order_relaxed); }
void clear_interrupt() { requested.store(false); }
