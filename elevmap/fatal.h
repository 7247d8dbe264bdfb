// The exit statuses, and a condition that ends the run at once: its
// message for the error stream and its status. Thrown where it is found,
// caught by run_elevmap.
//
// Message texts and statuses are part of the program's interface (README
// status table, manual page), odd ones included: help text with status 1.
// Tests pin every one; change none of them lightly.
#pragma once

#include <string>

constexpr int kStatusSuccess = 0;  // end of input reached, every height written
constexpr int kStatusFailure = 1;  // help text, empty input, a bad line or a failed write

struct Fatal {
  std::string message;  // complete, with its line end
  int status;
};
