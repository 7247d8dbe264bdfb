// The exit statuses, and a condition that ends the run: its message for the
// error stream and its status. Thrown where it is found, caught where the
// run is driven.
//
// Message texts and statuses are part of the program's interface (README
// status table, manual page), odd ones included: "N-sided poly!" with 10.
// Tests pin every one; change none of them lightly.
#pragma once

#include <string>

namespace facetor {

// Exit statuses.
constexpr int kStatusSuccess = 0;        // every polygon written (or help, version)
constexpr int kStatusFailure = 1;        // input that breaks the layout or cannot be
                                         // read, out of memory, or a failed write
constexpr int kStatusUsage = 2;          // wrong number of arguments
constexpr int kStatusNoGeometry = 3;     // the geometry file cannot be opened
constexpr int kStatusNotATriangle = 10;  // normals present, a polygon without 3 corners

struct Fatal {
  std::string message;  // complete, with its line end
  int status;
};

}  // namespace facetor
