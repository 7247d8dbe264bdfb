#pragma once
// Everything one run of the translator works on.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scanner.h"
#include "sink.h"

// A definition between "define" and "defend"; its text is the sink's
// innermost capture.
struct OpenDefinition {
  std::string name;  // own copy: the scanner recycles token texts
  bool is_grid = false;
  int32_t grid_counts[3] = {0, 0, 0};
};

struct Translation {
  OutputSink sink;
  Scanner scanner;
  std::vector<OpenDefinition> definitions;  // innermost last
  std::FILE* err = nullptr;
};

// The parse engine (grammar.y); returns the exit status: kStatusSuccess when
// the scene was accepted, kStatusFailure after a syntax error,
// kStatusNotOpenedOrTooDeep when its stacks were full.
int parse_scene(Translation& t);

// "scenelift: FILE, line N: MESSAGE \n" on the error stream (driver.cc).
void report_parse_error(Translation& t, const char* message);
