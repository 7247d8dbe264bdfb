// Temporary files as stand-ins for the standard streams in tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A temporary file holding `bytes`, positioned at its start.
inline std::FILE* file_holding(std::string_view bytes) {
  std::FILE* file = std::tmpfile();
  if (file != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  return file;
}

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
