// The workers: N threads that take the next task until none is left or an
// interruption is asked for, while the calling thread wakes now and then
// to draw the progress. A task in hand when the interruption comes is
// finished, so what it writes is whole.
#pragma once

#include <cstddef>
#include <functional>

// Runs work(k) for k in [0, count) on `jobs` threads. `stop()` is asked
// before each task is taken; `tick()` runs on the calling thread about
// five times a second and once at the end.
void run_workers(unsigned jobs, std::size_t count, const std::function<void(std::size_t)>& work,
                 const std::function<bool()>& stop, const std::function<void()>& tick);

// The processors this process may run on (at least 1).
unsigned available_processors();
