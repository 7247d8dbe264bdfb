#pragma once
// A condition that ends the run at once. It unwinds to the driver, which
// writes the message to the error stream and returns the status.
//
// Message texts and statuses are part of the program's interface (README
// status table, manual page), odd ones included: "realloc failed!" with 255,
// the scanner's messages. Tests pin every one; change none of them lightly.

#include <string>

// Exit statuses.
constexpr int kStatusSuccess = 0;
constexpr int kStatusFailure = 1;              // usage, syntax, scanner, memory, write
constexpr int kStatusNotOpenedOrTooDeep = 2;   // input cannot be opened; parser stack overflow
constexpr int kStatusCaptureCannotGrow = 255;  // "realloc failed!"

struct Fatal {
  std::string message;  // complete text, line end included
  int status;
};
