#pragma once
// The output sink: every character of translated text goes to the innermost
// open capture, or to standard output when none is open. The sink knows
// bytes only; what a capture means (a definition) is the caller's business.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "number_format.h"
#include "semantic_value.h"

// Text held back while a definition is open.
struct CaptureBuffer {
  std::unique_ptr<char[]> bytes;
  size_t length = 0;    // characters captured so far
  size_t capacity = 0;  // size of `bytes`
};

// A capture whose text would need more than this many bytes (its characters
// and the terminator the older tool's area kept) cannot grow.
constexpr size_t kCaptureLimit = size_t{1} << 30;

struct OutputSink {
  std::FILE* out = nullptr;
  std::vector<char> block;              // standard output is written in blocks of this size
  size_t used = 0;                      // of `block`; behind `next` while the block takes the text
  std::vector<CaptureBuffer> captures;  // innermost last; its length is behind `next`
  // A closed capture's area of the first size, for the next one to open:
  // taking it from the allocator and giving it back at every definition
  // costs a system call each way.
  CaptureBuffer spare;
  size_t capture_limit = kCaptureLimit;
  bool write_failed = false;  // standard output refused a write
  // Where the next character goes, in the innermost capture or the block,
  // and where the room there ends (a capture keeps one byte for the
  // terminator the older tool's area had): most writes only move `next`.
  char* next = nullptr;
  char* end = nullptr;
};

void open_sink(OutputSink& sink, std::FILE* out);
// Writes what is buffered for standard output; a failed write is Fatal.
// Open captures are not written.
void flush_sink(OutputSink& sink);

void put_bytes_slow(OutputSink& sink, const char* text, size_t length);

// Where the next `length` bytes can be written in place, or nullptr when the
// block or capture first has to be flushed or grown. Most writes are a few
// bytes and take this path.
inline char* room_for(OutputSink& sink, size_t length) {
  return length <= static_cast<size_t>(sink.end - sink.next) ? sink.next : nullptr;
}

// Accounts for `length` bytes written at room_for's place.
inline void commit_bytes(OutputSink& sink, size_t length) { sink.next += length; }

inline void put_bytes(OutputSink& sink, const char* text, size_t length) {
  if (char* place = room_for(sink, length)) {
    std::memcpy(place, text, length);
    commit_bytes(sink, length);
    return;
  }
  put_bytes_slow(sink, text, length);
}

void put_number(OutputSink& sink, double x);

inline void put_integer(OutputSink& sink, int32_t value) {
  if (char* place = room_for(sink, kNumberTextSize + 1)) {
    size_t length = format_integer(value, place);
    place[length] = ' ';
    commit_bytes(sink, length + 1);
    return;
  }
  put_number(sink, value);
}

void put_vector(OutputSink& sink, Vector v);
void put_char_slow(OutputSink& sink, char ch);

inline void put_char(OutputSink& sink, int ch) {
  if (char* place = room_for(sink, 1)) {
    *place = static_cast<char>(ch);
    commit_bytes(sink, 1);
    return;
  }
  put_char_slow(sink, static_cast<char>(ch));
}

// Inline: most texts are keywords, whose length the compiler then knows.
inline void put_text(OutputSink& sink, const char* text) {
  put_bytes(sink, text, std::strlen(text));
}

inline void put_word(OutputSink& sink, const char* text) {
  put_text(sink, text);
  put_char(sink, ' ');
}

inline void put_newline(OutputSink& sink) { put_char(sink, '\n'); }

void put_number_slow(OutputSink& sink, const Number& n);

// A number's text, copied whole in one move when it is made already,
// otherwise made in place.
inline void put_number(OutputSink& sink, const Number& n) {
  static_assert(sizeof n.text >= kSixDigitsTextSize);
  if (char* place = room_for(sink, sizeof n.text + 1)) {
    size_t length = n.length;
    if (length != 0) {
      std::memcpy(place, n.text, sizeof n.text);
    } else {
      length = write_six_digits(n.digits.six, n.digits.negative, place);
    }
    place[length] = ' ';
    commit_bytes(sink, length + 1);
    return;
  }
  put_number_slow(sink, n);
}

inline void put_vector(OutputSink& sink, const Triple& v) {
  put_number(sink, v.x);
  put_number(sink, v.y);
  put_number(sink, v.z);
}

// Opens a capture on top of the others; later text goes into it.
void begin_capture(OutputSink& sink);
// Closes the innermost capture and hands over its text; later text goes to
// the capture below, or to standard output.
CaptureBuffer end_capture(OutputSink& sink);
// Gives back a capture's area once its text has been used.
void release_capture(OutputSink& sink, CaptureBuffer&& c);
