// The second core's share of a large stretch of unread input: while the
// caller converts the earlier lines of the stretch, a helper thread converts
// the usual lines of the later part into a buffer of its own, and the
// caller takes those heights over when it reaches the part. The helper only
// converts: it writes nothing, reports nothing and stops before any line
// that is not a usual one, so the output, every message and what is written
// before an error are the same as when one thread does it all.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

// Heights the helper converts at most per stretch: 128 KiB of them.
inline constexpr std::size_t kLaterLinesRoom = std::size_t{1} << 15;

struct LaterLines {
  std::thread helper;                // started with the first stretch handed out
  bool alone = false;                // no helper could be started: convert alone
  std::atomic<int> state{0};         // see later_lines.cc
  std::atomic<bool> enough{false};   // the caller has come for the stretch
  std::unique_ptr<float[]> heights;  // the helper's results
  std::size_t room = 0;
  const char* begin = nullptr;  // the stretch handed out: from a line start
  const char* end = nullptr;    // to the end of the data read
  const char* stop = nullptr;   // where the helper stopped
  std::size_t count = 0;        // heights it converted

  LaterLines() = default;
  LaterLines(const LaterLines&) = delete;
  LaterLines& operator=(const LaterLines&) = delete;
  // Takes back or waits out the stretch handed out, then ends the helper.
  ~LaterLines();
};

// Hands the lines from `begin` (the start of a line) up to `end` to the
// helper, starting it first if need be. The text up to 8 bytes past `end`
// must stay readable and unchanged until take_later_lines. False when
// there is no helper: the caller converts the lines itself.
bool hand_out_later_lines(LaterLines& later, const char* begin, const char* end);

// Ends the stretch handed out. True when the helper took it: it converted
// the usual lines from its start up to `stop`, `count` of them, into
// `heights` (ended after its current step when it had not finished yet).
// False when the helper had not started on it: it is taken back. Either
// way the caller converts the lines from there itself.
bool take_later_lines(LaterLines& later);
