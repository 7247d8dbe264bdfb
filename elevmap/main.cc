// elevmap: standard input (ASCII heights) to standard output (.hf file).
#include <cstdio>

#include <unistd.h>

#include "elevmap.h"

int main(int argc, char** argv) {
  return elevmap_main(argc, argv, input_from_fd(STDIN_FILENO), stdout, stderr);
}
