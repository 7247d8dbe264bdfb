// The height-field builder: an ASCII height list, one number per line, in;
// the binary .hf file out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "input_source.h"

// One whole run. `args` are the command-line arguments after the program
// name. Returns the exit status: 0 at the end of the input, 1 for the help
// text, empty input, a line that does not convert or a failed write.
int run_elevmap(const std::vector<std::string>& args, InputSource in, std::FILE* out,
                std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over (argv[0] the program's own name). Returns the exit status.
int elevmap_main(int argc, char** argv, InputSource in, std::FILE* out, std::FILE* err);
