// What the tests of treelift share: a scratch tree of files written from a
// table, a run of treelift on it, and the files of a folder read back.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content_hash.h"
#include "test_support.h"
#include "treelift.h"

using FileMap = std::map<std::string, std::string>;  // path below the folder -> bytes

// Writes each file below `root`, making its folders.
inline void write_tree(const std::string& root, const FileMap& files) {
  for (const auto& [rel, bytes] : files) {
    std::filesystem::path path = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(path.parent_path());
    StreamHandle out = open_stream(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out.get());
  }
}

// Every regular file below `root`, with its bytes.
inline FileMap read_tree(const std::string& root) {
  FileMap files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes;
    read_whole_file(entry.path().string(), bytes);
    files[entry.path().lexically_relative(root).generic_string()] = bytes;
  }
  return files;
}

inline RunResult run_tree(const std::vector<std::string>& args, const TreeHooks& hooks = {}) {
  std::vector<std::string> full = {"treelift"};
  full.insert(full.end(), args.begin(), args.end());
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_treelift(full, nullptr, out, err, hooks); });
}
