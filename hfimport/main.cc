// hfimport: a raster that GDAL reads in, a .hf height field on standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "hfimport.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run_hfimport(args, stdout, stderr);
}
