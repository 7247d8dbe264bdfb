// A condition that ends the run: its message for the error stream and the
// exit status. Thrown where it is found, caught where the run is driven.
#pragma once

#include <string>

namespace meshimport {

struct Fatal {
  std::string message;  // complete, with its line end
  int status;
};

}  // namespace meshimport
