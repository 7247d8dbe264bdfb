#pragma once
// The output sink: every character of translated text goes to the innermost
// open capture buffer, or to standard output when none is open.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "semantic_value.h"

// The text of one definition while it is still open.
struct CaptureBuffer {
  int32_t capacity;        // bytes in `captured`; doubled on each growth
  int32_t length;          // characters captured so far
  int32_t is_grid;         // 0: list, 1: grid
  int32_t grid_counts[3];  // meaningful only when is_grid is 1
  std::string name;        // own copy: the scanner recycles token texts
  CaptureBuffer* outer;    // the buffer below this one; null for standard output
  char* captured;          // `length` characters followed by a NUL
};

struct OutputSink {
  std::FILE* out = nullptr;
  std::vector<char> block;  // standard output is written in blocks of this size
  size_t used = 0;
  CaptureBuffer* capture_top = nullptr;
  int32_t capture_limit = INT32_MAX;  // largest capacity a capture may reach
  bool write_failed = false;          // standard output refused a write
};

void open_sink(OutputSink& sink, std::FILE* out);
// Writes what is buffered for standard output; a failed write is Fatal.
void flush_sink(OutputSink& sink);
// Frees the captures still open at the end of a run without writing them.
void discard_captures(OutputSink& sink);

void put_bytes_slow(OutputSink& sink, const char* text, size_t length);

// Where the next `length` bytes can be written in place, or nullptr when the
// block or capture first has to be flushed or grown. Most writes are a few
// bytes and take this path.
inline char* room_for(OutputSink& sink, size_t length) {
  if (CaptureBuffer* c = sink.capture_top) {
    if (length < static_cast<size_t>(c->capacity - c->length)) return c->captured + c->length;
    return nullptr;
  }
  return length <= sink.block.size() - sink.used ? sink.block.data() + sink.used : nullptr;
}

// Accounts for `length` bytes written at room_for's place.
inline void commit_bytes(OutputSink& sink, size_t length) {
  if (CaptureBuffer* c = sink.capture_top) {
    c->length += static_cast<int32_t>(length);
    c->captured[c->length] = '\0';
  } else {
    sink.used += length;
  }
}

inline void put_bytes(OutputSink& sink, const char* text, size_t length) {
  if (char* place = room_for(sink, length)) {
    std::memcpy(place, text, length);
    commit_bytes(sink, length);
    return;
  }
  put_bytes_slow(sink, text, length);
}

void put_text(OutputSink& sink, const char* text);
void put_word(OutputSink& sink, const char* text);
void put_number(OutputSink& sink, double x);
void put_vector(OutputSink& sink, Triple v);
void put_char_slow(OutputSink& sink, char ch);

inline void put_char(OutputSink& sink, int ch) {
  if (char* place = room_for(sink, 1)) {
    *place = static_cast<char>(ch);
    commit_bytes(sink, 1);
    return;
  }
  put_char_slow(sink, static_cast<char>(ch));
}

inline void put_newline(OutputSink& sink) { put_char(sink, '\n'); }

void begin_capture(OutputSink& sink, const char* name);
void mark_capture_list(OutputSink& sink);
void mark_capture_grid(OutputSink& sink, int32_t x, int32_t y, int32_t z);
void end_capture(OutputSink& sink);

// Never returns empty-handed: running out of memory is Fatal.
void* checked_alloc(int32_t bytes);
