#include "sink.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "fatal.h"
#include "number_format.h"

namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr size_t kFirstCapacity = 262144;

[[noreturn]] void write_failure(OutputSink& sink) {
  sink.write_failed = true;
  throw Fatal{std::string("scenelift: write: ") + std::strerror(errno) + "\n", kStatusFailure};
}

void write_out(OutputSink& sink, const char* data, size_t length) {
  if (length == 0) return;
  if (std::fwrite(data, 1, length, sink.out) != length) write_failure(sink);
}

// Grows the innermost capture, doubling, until `extra` more characters fit.
// The older tool kept a capture in one area with a 32-bit size and a NUL
// after the text, so past 2^30 bytes it could not grow; that limit and its
// message stay, and running out of memory on the way ends the same way.
void reserve_capture(OutputSink& sink, CaptureBuffer& c, size_t extra) {
  size_t needed = c.length + extra + 1;
  if (needed <= c.capacity) return;
  if (needed > sink.capture_limit) throw Fatal{"realloc failed!\n", kStatusCaptureCannotGrow};
  size_t capacity = c.capacity;
  while (capacity < needed) capacity *= 2;
  try {
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), c.bytes.get(), c.length);
    c.bytes = std::move(grown);
    c.capacity = capacity;
  } catch (const std::bad_alloc&) {
    throw Fatal{"realloc failed!\n", kStatusCaptureCannotGrow};
  }
}

// Brings the length of what takes the text (the innermost capture, or the
// block) up to `next`, before anything else looks at it.
void settle(OutputSink& sink) {
  if (sink.captures.empty()) {
    sink.used = static_cast<size_t>(sink.next - sink.block.data());
  } else {
    CaptureBuffer& c = sink.captures.back();
    c.length = static_cast<size_t>(sink.next - c.bytes.get());
  }
}

// Points `next` and `end` at what takes the text now.
void aim(OutputSink& sink) {
  if (sink.captures.empty()) {
    sink.next = sink.block.data() + sink.used;
    sink.end = sink.block.data() + sink.block.size();
  } else {
    CaptureBuffer& c = sink.captures.back();
    sink.next = c.bytes.get() + c.length;
    sink.end = c.bytes.get() + c.capacity - 1;
  }
}

}  // namespace

void open_sink(OutputSink& sink, std::FILE* out) {
  sink.out = out;
  sink.block.assign(kBlockSize, '\0');
  sink.used = 0;
  sink.captures.clear();
  aim(sink);
}

void flush_sink(OutputSink& sink) {
  settle(sink);
  size_t used = sink.used;
  sink.used = 0;
  aim(sink);
  write_out(sink, sink.block.data(), used);
  if (std::fflush(sink.out) != 0) write_failure(sink);
}

void put_bytes_slow(OutputSink& sink, const char* text, size_t length) {
  settle(sink);
  if (!sink.captures.empty()) {
    CaptureBuffer& c = sink.captures.back();
    reserve_capture(sink, c, length);
    std::memcpy(c.bytes.get() + c.length, text, length);
    c.length += length;
    aim(sink);
    return;
  }
  if (length > sink.block.size() - sink.used) {
    size_t used = sink.used;
    sink.used = 0;
    aim(sink);
    write_out(sink, sink.block.data(), used);
    if (length >= sink.block.size()) {  // a large text goes out in one move
      write_out(sink, text, length);
      return;
    }
  }
  std::memcpy(sink.block.data() + sink.used, text, length);
  sink.used += length;
  aim(sink);
}

void put_char_slow(OutputSink& sink, char ch) { put_bytes(sink, &ch, 1); }

namespace {

// Out of line: a local array would give every number the stack check that
// hardened builds put on functions holding one.
[[gnu::noinline]] void put_number_slow(OutputSink& sink, double x) {
  char text[kNumberTextSize + 1];
  size_t length = format_number(x, text);
  text[length++] = ' ';
  put_bytes(sink, text, length);
}

}  // namespace

void put_number_slow(OutputSink& sink, const Number& n) {
  Number made = n;
  make_text(made);
  put_bytes(sink, made.text, made.length);
  put_char(sink, ' ');
}

void put_number(OutputSink& sink, double x) {
  if (char* place = room_for(sink, kNumberTextSize + 1)) {  // format in place
    size_t length = format_number(x, place);
    place[length++] = ' ';
    commit_bytes(sink, length);
    return;
  }
  put_number_slow(sink, x);
}

void put_vector(OutputSink& sink, Vector v) {
  put_number(sink, v.x);
  put_number(sink, v.y);
  put_number(sink, v.z);
}

// The area is not cleared: deeply nested definitions then cost only the
// memory their text takes.
void begin_capture(OutputSink& sink) {
  settle(sink);
  CaptureBuffer c = std::move(sink.spare);
  sink.spare = CaptureBuffer{};
  if (!c.bytes) {
    try {
      c.bytes = std::make_unique_for_overwrite<char[]>(kFirstCapacity);
    } catch (const std::bad_alloc&) {
      throw Fatal{"Out of memory allocating " + std::to_string(kFirstCapacity) + " bytes.\n",
                  kStatusFailure};
    }
    c.capacity = kFirstCapacity;
  }
  c.length = 0;
  sink.captures.push_back(std::move(c));
  aim(sink);
}

void release_capture(OutputSink& sink, CaptureBuffer&& c) {
  if (c.capacity == kFirstCapacity && !sink.spare.bytes) sink.spare = std::move(c);
}

CaptureBuffer end_capture(OutputSink& sink) {
  settle(sink);
  CaptureBuffer c = std::move(sink.captures.back());
  sink.captures.pop_back();
  aim(sink);
  return c;
}
