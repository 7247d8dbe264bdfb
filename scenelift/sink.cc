#include "sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fatal.h"
#include "number_format.h"

namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr int32_t kFirstCapacity = 262144;

[[noreturn]] void write_failure(OutputSink& sink) {
  sink.write_failed = true;
  throw Fatal{std::string("scenelift: write: ") + std::strerror(errno) + "\n", 1};
}

void write_out(OutputSink& sink, const char* data, size_t length) {
  if (length == 0) return;
  if (std::fwrite(data, 1, length, sink.out) != length) write_failure(sink);
}

// Grows the innermost capture until `extra` more characters and the NUL fit.
void reserve_capture(OutputSink& sink, CaptureBuffer& c, size_t extra) {
  while (static_cast<size_t>(c.capacity) - 1 - static_cast<size_t>(c.length) < extra) {
    if (c.capacity > sink.capture_limit / 2) throw Fatal{"realloc failed!\n", 255};
    int32_t grown = c.capacity * 2;
    char* area = static_cast<char*>(std::realloc(c.captured, static_cast<size_t>(grown)));
    if (area == nullptr) throw Fatal{"realloc failed!\n", 255};
    c.captured = area;
    c.capacity = grown;
  }
}

// A capture taken off the stack: its area and record go when it does.
struct FreeCapture {
  void operator()(CaptureBuffer* c) const {
    std::free(c->captured);
    delete c;
  }
};
using OwnedCapture = std::unique_ptr<CaptureBuffer, FreeCapture>;

void append_to_capture(OutputSink& sink, CaptureBuffer& c, const char* text, size_t length) {
  reserve_capture(sink, c, length);
  std::memcpy(c.captured + c.length, text, length);
  c.length += static_cast<int32_t>(length);
  c.captured[c.length] = '\0';
}

}  // namespace

void* checked_alloc(int32_t bytes) {
  void* block = bytes < 0 ? nullptr : std::malloc(static_cast<size_t>(bytes));
  if (block == nullptr)
    throw Fatal{"Out of memory allocating " + std::to_string(bytes) + " bytes.\n", 1};
  return block;
}

void open_sink(OutputSink& sink, std::FILE* out) {
  sink.out = out;
  sink.block.assign(kBlockSize, '\0');
  sink.used = 0;
  sink.capture_top = nullptr;
}

void flush_sink(OutputSink& sink) {
  size_t used = sink.used;
  sink.used = 0;
  write_out(sink, sink.block.data(), used);
  if (std::fflush(sink.out) != 0) write_failure(sink);
}

void discard_captures(OutputSink& sink) {
  while (CaptureBuffer* c = sink.capture_top) {
    sink.capture_top = c->outer;
    FreeCapture{}(c);
  }
}

void put_bytes_slow(OutputSink& sink, const char* text, size_t length) {
  if (CaptureBuffer* c = sink.capture_top) {
    append_to_capture(sink, *c, text, length);
    return;
  }
  if (length > sink.block.size() - sink.used) {
    size_t used = sink.used;
    sink.used = 0;
    write_out(sink, sink.block.data(), used);
    if (length >= sink.block.size()) {  // a large text goes out in one move
      write_out(sink, text, length);
      return;
    }
  }
  std::memcpy(sink.block.data() + sink.used, text, length);
  sink.used += length;
}

void put_char_slow(OutputSink& sink, char ch) { put_bytes(sink, &ch, 1); }

void put_text(OutputSink& sink, const char* text) { put_bytes(sink, text, std::strlen(text)); }

void put_word(OutputSink& sink, const char* text) {
  put_text(sink, text);
  put_char(sink, ' ');
}

void put_number(OutputSink& sink, double x) {
  if (char* place = room_for(sink, kNumberTextSize + 1)) {  // format in place
    size_t length = format_number(x, place);
    place[length++] = ' ';
    commit_bytes(sink, length);
    return;
  }
  char text[kNumberTextSize + 1];
  size_t length = format_number(x, text);
  text[length++] = ' ';
  put_bytes(sink, text, length);
}

void put_vector(OutputSink& sink, Triple v) {
  put_number(sink, v.x);
  put_number(sink, v.y);
  put_number(sink, v.z);
}

void begin_capture(OutputSink& sink, const char* name) {
  OwnedCapture c{new CaptureBuffer{kFirstCapacity, 0, 0, {0, 0, 0}, name, sink.capture_top, nullptr}};
  // Only the byte after the text must be NUL; leaving the rest untouched
  // keeps deeply nested definitions from costing their full areas.
  c->captured = static_cast<char*>(checked_alloc(kFirstCapacity));
  c->captured[0] = '\0';
  sink.capture_top = c.release();
}

void mark_capture_list(OutputSink& sink) {
  if (sink.capture_top != nullptr) sink.capture_top->is_grid = 0;
}

void mark_capture_grid(OutputSink& sink, int32_t x, int32_t y, int32_t z) {
  if (CaptureBuffer* c = sink.capture_top) {
    c->is_grid = 1;
    c->grid_counts[0] = x;
    c->grid_counts[1] = y;
    c->grid_counts[2] = z;
  }
}

// Writes the closed definition into the sink below it: header, captured
// text and "end", with nothing in between.
void end_capture(OutputSink& sink) {
  if (sink.capture_top == nullptr) return;
  OwnedCapture c{sink.capture_top};
  sink.capture_top = c->outer;
  std::string header = "name " + c->name;
  if (c->is_grid) {
    header += " grid " + std::to_string(c->grid_counts[0]) + " " +
              std::to_string(c->grid_counts[1]) + " " + std::to_string(c->grid_counts[2]);
  } else {
    header += " list";
  }
  put_bytes(sink, header.data(), header.size());
  put_bytes(sink, c->captured, static_cast<size_t>(c->length));
  put_bytes(sink, "end", 3);
}
