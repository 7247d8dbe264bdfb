// The import library's file access for one import. The file named on the
// command line comes from memory when it was read beforehand (a pipe,
// standard input); every other file (an OBJ's material library, a glTF's
// buffers and images) comes from disk, relative to the same folder, and
// only from that folder and below unless allowed (see side_files.h): a
// file refused is a line in the losses, naming it. Every
// stream also watches its reader: one that keeps reading at the end of the
// file, as some of the library's readers do on a truncated header, is
// stopped with ReadPastEnd instead of spinning for ever.
#pragma once

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "losses.h"
#include "side_files.h"

namespace meshimport {

// Thrown from a stream's Read; the library turns it into a failed read
// whose reason is this text.
struct ReadPastEnd : std::runtime_error {
  ReadPastEnd();
};

// Reads that find nothing left before the reader counts as stuck. A reader
// that is done asks once or twice; a stuck one asks millions of times.
constexpr std::size_t kMaxReadsAtEnd = 4096;

struct ImportIO : Assimp::IOSystem {
  // main_path: the name the library is asked to read. main_bytes: its
  // content when it was read beforehand (not copied; it outlives the
  // import), or nullptr to read it from disk too. side: where the other
  // files may come from; losses: where refused ones are named.
  ImportIO(std::string main_path, const std::string* main_bytes, SideFiles side, Losses& losses);

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

 private:
  std::string main_path_;
  const std::string* main_bytes_;
  SideFiles side_;
  Losses& losses_;

  void refuse(const std::string& path, const SideFile& opened) const;
};

}  // namespace meshimport
