#include <cstdio>
#include <string>
#include <vector>

#include "meshimport.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return meshimport::run_meshimport(args, stdout, stderr);
}
