#pragma once
// What the tests share: streams that close themselves, so a failing
// assertion leaks nothing, and one in-process run of the translator.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A temporary file holding `text`, positioned at its start.
inline File temp_file(const std::string& text = "") {
  File f{std::tmpfile()};
  std::fwrite(text.data(), 1, text.size(), f.get());
  std::rewind(f.get());
  return f;
}

// Everything written to `f` so far.
inline std::string read_all(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  return text;
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// With `output_path`, standard output is that file (say /dev/full) and
// `out` stays empty.
inline RunResult run_on_text(const std::string& input,
                             const std::vector<std::string>& args = {"scenelift"},
                             const char* output_path = nullptr) {
  File in = temp_file(input);
  File out{output_path ? std::fopen(output_path, "w") : std::tmpfile()};
  File err = temp_file();
  int status = run_scenelift(args, in.get(), out.get(), err.get());
  return RunResult{status, output_path ? "" : read_all(out.get()), read_all(err.get())};
}

constexpr const char* kHeaderLines = "/* Converted by scenelift */\n#define ENDCAPS\n";

// The translation of `input` without the two header lines.
inline std::string translate(const std::string& input) {
  RunResult r = run_on_text(input);
  const std::string header = kHeaderLines;
  if (r.out.compare(0, header.size(), header) != 0) return "<no header>" + r.out;
  return r.out.substr(header.size());
}
