#pragma once
// A condition that ends the run at once. It unwinds to the driver, which
// writes the message to the error stream and returns the status.

#include <string>

struct Fatal {
  std::string message;  // complete text, line end included
  int status;
};
