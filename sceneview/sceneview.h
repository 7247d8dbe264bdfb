// sceneview: turns a scene of the current syntax into one self-contained
// HTML page that shows it in 3D.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Exit statuses.
constexpr int kStatusSuccess = 0;  // page written (or help, version)
constexpr int kStatusFailure = 1;  // a line it cannot read, a file it cannot open, a failed write
constexpr int kStatusUsage = 2;    // bad command line

// One whole run. `args` are the command line, the program's name first
// (args[0]); the scene comes from the named file or `in`, the page goes to
// the -o file or `out`, messages to `err`. Keeps no state between calls, so
// several runs may go on at once in different threads.
int run_sceneview(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                  std::FILE* err);

// What main does, with the streams given. Returns the exit status.
int sceneview_main(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
