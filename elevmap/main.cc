// elevmap: standard input (ASCII heights) to standard output (.hf file).
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "elevmap.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run_elevmap(args, input_from_fd(STDIN_FILENO), stdout, stderr);
}
