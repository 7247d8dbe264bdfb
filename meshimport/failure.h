// A condition that ends the run: its message for the error stream and the
// exit status. Thrown where it is found, caught where the run is driven.
#pragma once

#include <string>

namespace meshimport {

struct Failure {
  int status;
  std::string message;  // complete, with its line end
};

}  // namespace meshimport
