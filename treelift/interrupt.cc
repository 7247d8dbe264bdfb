#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace {

// Process-wide by nature: a signal reaches the process, not a run.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_signal(int) { requested.store(true, std::memory_order_relaxed); }

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second one is not caught
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void request_interrupt() { requested.store(true); }
bool interrupt_requested() { return requested.load(std::memory_order_relaxed); }
void clear_interrupt() { requested.store(false); }
