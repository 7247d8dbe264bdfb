#include "later_lines.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <system_error>

#include "usual_lines.h"

namespace {

// One stretch at a time goes round: the caller hands it out (idle ->
// handed out), the helper takes it (-> converting) and finishes it (->
// done), and the caller takes the result (-> idle). A stretch the helper
// has not taken yet, the caller takes back (handed out -> idle) instead of
// waiting for a helper that has no core free; one it is converting, the
// caller ends after the current step, so it never waits long for a helper
// that lost its core.
enum State : int { kIdle, kHandedOut, kConverting, kDone, kQuit };

// Heights the helper converts per step.
constexpr std::size_t kStep = std::size_t{1} << 13;
constexpr std::size_t kWindowLines = 64;  // the most one window of text holds
constexpr std::chrono::microseconds kKeepLooking{1000};

// Converts the stretch step by step until it is done or the caller has
// come for it; sets where it stopped and how many heights it converted.
void convert_stretch(LaterLines& later) {
  const char* line = later.begin;
  std::size_t count = 0;
  while (!later.enough.load(std::memory_order_relaxed) && later.room - count >= kWindowLines) {
    std::size_t room = std::min(kStep, later.room - count);
    std::size_t converted = 0;
    line = convert_usual_text(line, later.end, later.heights.get() + count, room, converted);
    count += converted;
    if (converted + kWindowLines <= room) {
      break;  // not stopped by the room: by another line or the end of the text
    }
  }
  later.stop = line;
  later.count = count;
}

// Waits for the state to leave `state`. A helper that slept would be
// woken too late for the next stretch (waking an idle core takes longer
// than its share of the work), so it first keeps looking for a while,
// yielding its core to anything else that wants it.
void await_change(LaterLines& later, int state) {
  auto give_up = std::chrono::steady_clock::now() + kKeepLooking;
  while (later.state.load(std::memory_order_acquire) == state) {
    if (std::chrono::steady_clock::now() > give_up) {
      later.state.wait(state, std::memory_order_acquire);
      return;
    }
    std::this_thread::yield();
  }
}

void serve(LaterLines& later) {
  for (;;) {
    int state = later.state.load(std::memory_order_acquire);
    if (state == kQuit) {
      return;
    }
    if (state != kHandedOut) {
      await_change(later, state);
      continue;
    }
    int expected = kHandedOut;
    if (!later.state.compare_exchange_strong(expected, kConverting, std::memory_order_acquire)) {
      continue;  // taken back
    }
    convert_stretch(later);
    later.state.store(kDone, std::memory_order_release);
    later.state.notify_all();
  }
}

// A helper that cannot be had (no memory, no thread) only costs speed.
bool start_helper(LaterLines& later) {
  try {
    later.heights = std::make_unique<float[]>(kLaterLinesRoom);
    later.room = kLaterLinesRoom;
    later.helper = std::thread(serve, std::ref(later));
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  later.heights.reset();
  later.alone = true;
  return false;
}

}  // namespace

bool hand_out_later_lines(LaterLines& later, const char* begin, const char* end) {
  if (later.alone || (!later.helper.joinable() && !start_helper(later))) {
    return false;
  }
  later.begin = begin;
  later.end = end;
  later.state.store(kHandedOut, std::memory_order_release);
  later.state.notify_all();
  return true;
}

bool take_later_lines(LaterLines& later) {
  int expected = kHandedOut;
  if (later.state.compare_exchange_strong(expected, kIdle, std::memory_order_acquire)) {
    return false;
  }
  later.enough.store(true, std::memory_order_relaxed);
  int state = expected;
  while (state == kConverting) {
    later.state.wait(kConverting, std::memory_order_acquire);
    state = later.state.load(std::memory_order_acquire);
  }
  later.enough.store(false, std::memory_order_relaxed);
  later.state.store(kIdle, std::memory_order_relaxed);
  return true;
}

LaterLines::~LaterLines() {
  if (!helper.joinable()) {
    return;
  }
  if (state.load(std::memory_order_acquire) != kIdle) {
    take_later_lines(*this);
  }
  state.store(kQuit, std::memory_order_release);
  state.notify_all();
  helper.join();
}
