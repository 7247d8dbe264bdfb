#pragma once
// One run of the translator: old-syntax scene in, current syntax out.

#include <cstdio>
#include <string>
#include <vector>

// args[0] is the name the program was invoked under. With no further
// argument the scene is read from `in`; with one, from that file. Returns
// the exit status; messages go to `err`.
int run_scenelift(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                  std::FILE* err);

// The same run done the plain way, which the translator's own must match in
// every byte, message and status (tests compare the two): the scanner on the
// calling thread instead of a second one, and bison's own parse loop instead
// of the unpacked engine.
int run_scenelift_reference(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                            std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over. Returns the exit status.
int scenelift_main(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
