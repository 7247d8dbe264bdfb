#pragma once
// Everything one run of the translator works on.

#include <cstdint>
#include <cstdio>
#include <string>

#include "scanner.h"
#include "sink.h"

struct Translation {
  OutputSink sink;
  Scanner scanner;
  std::FILE* err = nullptr;
};

// The parse engine: 0 accepted, 1 syntax error, 2 stack overflow.
int parse_scene(Translation& t);

// "scenelift: FILE, line N: MESSAGE \n" on the error stream.
void report_parse_error(Translation& t, const char* message);
