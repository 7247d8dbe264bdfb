#include <cstdio>

#include "facetor.h"

int main(int argc, char** argv) {
  // The output is collected in large blocks already: each goes to the
  // stream in one write, without a second copy through stdio's buffer.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return facetor::facetor_main(argc, argv, stdout, stderr);
}
