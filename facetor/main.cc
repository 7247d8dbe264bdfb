#include <cstdio>
#include <string>
#include <vector>

#include "facetor.h"

int main(int argc, char** argv) {
  // argv[0] is the program's own name; with argc == 0 there is none.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return facetor::run_facetor(args, stdout, stderr);
}
