#pragma once
// Runs the translator in-process on a literal scene.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"

struct RunResult {
  std::string out;
  std::string err;
  int status;
};

inline std::string read_stream(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  std::fclose(f);
  return text;
}

// With `output_path`, standard output is that file (say /dev/full) and
// `out` stays empty.
inline RunResult run_on_text(const std::string& input, std::vector<std::string> args = {"scenelift"},
                             const char* output_path = nullptr) {
  std::FILE* in = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  std::FILE* out = output_path ? std::fopen(output_path, "w") : std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = run_scenelift(args, in, out, err);
  std::fclose(in);
  std::string written = output_path ? (std::fclose(out), "") : read_stream(out);
  return RunResult{written, read_stream(err), status};
}

constexpr const char* kHeaderLines = "/* Converted by scenelift */\n#define ENDCAPS\n";

// The translation of `input` without the two header lines.
inline std::string translate(const std::string& input) {
  RunResult r = run_on_text(input);
  const std::string header = kHeaderLines;
  if (r.out.compare(0, header.size(), header) != 0) return "<no header>" + r.out;
  return r.out.substr(header.size());
}
