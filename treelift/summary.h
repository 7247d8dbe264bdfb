// What a run tells the person at the terminal: while it runs, one line of
// progress (only when the error stream is a terminal); at the end, one
// screen: the counts, each failure with its place, the files lifted from
// the preprocessor's output, and the warnings. Long lists are cut, the
// report has them whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

#include "tree.h"

struct Counts {
  std::size_t lifted = 0, flattened = 0, unchanged = 0, copied = 0, linked = 0, failed = 0,
              pending = 0;
};

Counts count_fates(const Tree& tree);

void write_summary(std::FILE* out, const Tree& tree, bool interrupted);

struct ProgressLine {
  std::FILE* to = nullptr;  // null: no progress shown
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool drawn = false;
};

// A terminal on `err` gets the line; anything else gets none.
ProgressLine progress_on(std::FILE* err);
void draw_progress(ProgressLine& line, std::size_t done, std::size_t total, std::size_t failed);
void clear_progress(ProgressLine& line);
