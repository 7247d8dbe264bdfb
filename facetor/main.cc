#include <cstdio>
#include <string>
#include <vector>

#include "facetor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return facetor::run_facetor(args, stdout, stderr);
}
