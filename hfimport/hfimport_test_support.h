// What hfimport's tests add to the shared test support: reading the
// heights and the grid size back out of .hf bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

// The heights of a .hf file (little-endian host assumed, as the tests run).
inline std::vector<float> hf_heights(const std::string& bytes) {
  std::vector<float> heights((bytes.size() - 4) / 4);
  std::memcpy(heights.data(), bytes.data() + 4, heights.size() * 4);
  return heights;
}

inline std::int32_t hf_grid_size(const std::string& bytes) {
  std::int32_t size = 0;
  std::memcpy(&size, bytes.data(), 4);
  return size;
}
