/*
 * Hands task indices from one shared atomic counter to a bounded pool of threads, each leaving
 * when the counter passes `count` or `stop()` says so. The calling thread waits on a condition
 * variable with a timeout so it can run `tick` between waits, then joins every thread.
 */
#include "workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

void run_workers(unsigned jobs, std::size_t count, const std::function<void(std::size_t)>& work,
                 const std::function<bool()>& stop, const std::function<void()>& tick) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  unsigned running = 0;
  auto worker = [&] {
    while (!stop()) {
      // fetch_add gives each index to exactly one thread.
      std::size_t k = next.fetch_add(1);
      if (k >= count) break;
      work(k);
    }
    std::lock_guard<std::mutex> hold(lock);
    --running;
    finished.notify_all();
  };
  if (count == 0) {  // no thread to start for nothing
    tick();
    return;
  }
  if (jobs == 0) jobs = 1;
  // For example, jobs 8 and count 3 start only 3 threads.
  if (jobs > count) jobs = static_cast<unsigned>(count);
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> hold(lock);
    // Set before any thread starts, so no early finisher decrements from zero.
    running = jobs;
  }
  for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
  {
    std::unique_lock<std::mutex> hold(lock);
    while (running > 0) {
      finished.wait_for(hold, std::chrono::milliseconds(200));
      // The lock is dropped around `tick` so workers can still decrement `running`.
      hold.unlock();
      tick();
      hold.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  tick();
}

unsigned available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  // Used when the affinity query fails or gives zero.
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}
