// Owning stream handles, whole-file reads and .hf decoding for the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

inline OwnedFile temporary_file() { return OwnedFile(std::tmpfile()); }

// Everything in the file, from its start.
inline std::string whole_file(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string bytes;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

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
