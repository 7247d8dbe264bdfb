// The import library can crash, loop or take all memory on damaged files (a
// 25-byte PLY header crashes version 5.2). The program therefore reads and
// writes in a child process with a memory cap, so that such a file ends
// with a message and status 1 instead of taking the program or the machine
// down. The child never outlives the program: it dies with it, and the
// signals that end a program reach it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace meshimport {

// A run the child ended by a signal from outside (a reader that went away,
// a kill of the program): 128 + the signal's number, as a shell reports it.
constexpr int kStatusSignalBase = 128;

// The processor time an import may take before it counts as stuck: far
// more than any file that fits under the memory cap needs (the library
// reads tens of megabytes a second).
constexpr int kImportSeconds = 600;

// Runs work in a child process whose data memory is capped at memory_limit
// bytes (kNoMemoryLimit: none) and whose processor time is capped at
// seconds (0: none), and returns its status. Past the time cap, writes
// "meshimport: NAME: the import took more than N s of processor time" to
// err and returns 1. When the child is
// killed by a signal of its own making, writes "meshimport: NAME: the import
// stopped with signal N (DESCRIPTION)" to err and returns 1. When it ended
// by SIGPIPE, or by SIGTERM, SIGINT or SIGHUP passed on from this process,
// returns kStatusSignalBase + the signal without a word. An exception that
// escapes work ends the child with a message and status 1. Without a child
// process work runs here, uncapped.
int run_guarded(const std::function<int()>& work, const std::string& name,
                std::uint64_t memory_limit, int seconds, std::FILE* out, std::FILE* err);

// What main does last with run_guarded's status: for a signal passed on,
// ends this process by the same signal, so that its caller sees what it
// would have seen without a child; otherwise returns.
void end_by_signal_passed_on(int status);

}  // namespace meshimport
