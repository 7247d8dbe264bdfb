// The import library can crash on damaged files (a 25-byte PLY header is
// enough in version 5.2). The program therefore reads and writes in a child
// process, so that such a crash ends with a message and status 1 instead of
// taking the program down without a word.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace meshimport {

// Runs work in a child process and returns its status. When the child is
// killed by a signal, writes "meshimport: NAME: the import stopped with
// signal N (DESCRIPTION)" to err and returns 1 (a broken pipe is reported
// as the write failure it is). Without a child process work runs here.
int run_guarded(const std::function<int()>& work, const std::string& name, std::FILE* out,
                std::FILE* err);

}  // namespace meshimport
