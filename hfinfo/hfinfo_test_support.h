// What hfinfo's tests share: .hf files made from heights, and whole runs
// in-process.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "hfinfo.h"
#include "test_support.h"

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::string le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(value >> (8 * k) & 0xff);
  return bytes;
}

// A .hf file: the grid size, then the heights, little-endian.
inline std::string hf_bytes(std::int32_t grid_size, const std::vector<float>& heights) {
  std::string bytes = le32(static_cast<std::uint32_t>(grid_size));
  for (float height : heights) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &height, 4);
    bytes += le32(bits);
  }
  return bytes;
}

// A grid of `value(x, y)`.
inline std::string hf_grid(int grid_size, const std::function<float(int, int)>& value) {
  std::vector<float> heights;
  for (int y = 0; y < grid_size; ++y) {
    for (int x = 0; x < grid_size; ++x) heights.push_back(value(x, y));
  }
  return hf_bytes(grid_size, heights);
}

inline RunResult run(const std::vector<std::string>& args) {
  return run_capturing([&](std::FILE* out, std::FILE* err) { return run_hfinfo(args, out, err); });
}

// Names each case of a parameterised test after its `name`.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// `text` with every {F} replaced by `file`.
inline std::string replaced(std::string text, const std::string& file) {
  for (std::size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, file);
  return text;
}
