#pragma once
// What scenelift's tests add to the shared test support: one in-process run
// of the translator on a text, and its translation without the header.

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "test_support.h"

// With `output_path`, standard output is that file (say /dev/full) and
// `out` stays empty.
inline RunResult run_on_text(const std::string& input,
                             const std::vector<std::string>& args = {"scenelift"},
                             const char* output_path = nullptr) {
  StreamHandle in = stream_holding(input);
  StreamHandle output = output_path ? open_stream(output_path, "w") : nullptr;
  if (!in || (output_path && !output)) return RunResult{"", "cannot open the streams", -1};
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_scenelift(args, in.get(), output ? output.get() : out, err);
  });
}

constexpr const char* kHeaderLines = "/* Converted by scenelift */\n#define ENDCAPS\n";

// The translation of `input` without the two header lines.
inline std::string translate(const std::string& input) {
  RunResult r = run_on_text(input);
  const std::string header = kHeaderLines;
  if (r.out.compare(0, header.size(), header) != 0) return "<no header>" + r.out;
  return r.out.substr(header.size());
}
