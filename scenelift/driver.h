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

// The same run with the scanner on the calling thread instead of a second
// one: the translation, messages and status must not differ.
int run_scenelift_on_one_thread(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                                std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over. Returns the exit status.
int scenelift_main(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
