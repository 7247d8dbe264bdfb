// Streams for tests: an input stream holding given text, and an output
// stream whose content can be read back.
#pragma once

#include <cstdio>
#include <string>

namespace facetor::testing {

// A temporary stream holding text, positioned at its start. Caller closes.
inline std::FILE* stream_with(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

// Everything written to a temporary stream so far.
inline std::string content_of(std::FILE* stream) {
  std::fflush(stream);
  long size = std::ftell(stream);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::rewind(stream);
  std::size_t got = std::fread(text.data(), 1, text.size(), stream);
  text.resize(got);
  return text;
}

}  // namespace facetor::testing
