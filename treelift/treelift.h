#pragma once
// One run of treelift: SRC mirrored into DST, scenes lifted in parallel.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Exit statuses.
constexpr int kTreeSuccess = 0;        // every scene lifted, every file in place
constexpr int kTreeFailure = 1;        // some file failed; the rest are done
constexpr int kTreeUsage = 2;          // usage error; nothing done
constexpr int kTreeInterrupted = 130;  // stopped by Ctrl-C; a rerun goes on

// Test hooks: called on a worker after each file is done, with the count
// of files done so far in this run.
struct TreeHooks {
  std::function<void(std::size_t)> after_file;
  // Seconds added to the clock that judges whether a file's stamp is old
  // enough for the scan cache (tests: files just written count as old).
  long clock_ahead_seconds = 0;
};

// args[0] is the program's name. The summary goes to `out`, messages and the
// progress line to `err`; `in` is not read.
int run_treelift(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                 std::FILE* err, const TreeHooks& hooks = {});
