// A scene run through the system's C preprocessor, for the lines this
// program's own reading does not follow (a macro with a value, "#if").
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct CppRun {
  std::FILE* output = nullptr;  // what cpp writes, with its line markers
  pid_t pid = -1;
};

// Starts "cpp" on `file` with the -D and -U words given; false when it
// cannot be started (not installed), with the reason in `problem`.
bool start_cpp(const std::string& file, const std::vector<std::pair<std::string, bool>>& names,
               CppRun& run, std::string& problem);

// Closes the output and waits; cpp's exit status (-1: it did not exit).
int finish_cpp(CppRun& run);
