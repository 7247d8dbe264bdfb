// The height-field importer: one band of a raster that GDAL reads in, the
// binary .hf file out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace hfimport {

// Exit statuses.
constexpr int kStatusSuccess = 0;  // every height written (or help, version)
constexpr int kStatusFailure = 1;  // raster unusable, or a failed write
constexpr int kStatusUsage = 2;    // bad command line, or a terminal as output

// One whole run. `args` are the command-line arguments after the program
// name; the .hf file goes to `out`, messages and progress to `err`.
int run_hfimport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over (argv[0] the program's own name). Returns the exit status.
int hfimport_main(int argc, char** argv, std::FILE* out, std::FILE* err);

// For a process whose descriptor 2 must stay as it is (a fuzzer: a
// sanitizer's report of a crash goes there): no run after it catches what
// libraries write there themselves.
void leave_descriptor_2();

}  // namespace hfimport
