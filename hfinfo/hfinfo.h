// The .hf inspector: checks a height field's header against its length,
// describes its heights, and through GDAL previews and exports the grid.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Exit statuses.
constexpr int kStatusSuccess = 0;  // described, previewed, exported (or help, version)
constexpr int kStatusFailure = 1;  // a length that does not match, unreadable, a failed write
constexpr int kStatusUsage = 2;    // bad command line

// One whole run. `args` are the command-line arguments after the program
// name; the summary goes to `out`, messages to `err`.
int run_hfinfo(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over (argv[0] the program's own name). Returns the exit status.
int hfinfo_main(int argc, char** argv, std::FILE* out, std::FILE* err);

// For a process whose descriptor 2 must stay as it is (a fuzzer: a
// sanitizer's report of a crash goes there): no run after it catches what
// libraries write there themselves.
void leave_descriptor_2();
