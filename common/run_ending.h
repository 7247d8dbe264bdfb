// How a run of a command-line program ends: its command line as strings,
// the texts it writes of its own (help, version), and the epilogue that
// writes out what was converted before a failure and then reports the
// failures in the order they happened.
//
// Everything here that a failed allocation can reach writes from string
// views and the C library's own texts, so that running out of memory is
// reported without taking any more of it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace run_ending {

inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusFailure = 1;  // what a failed write or lack of memory ends with

// A complete message on the error stream, flushed so that it stands before
// whatever is written after it.
inline void put_message(std::FILE* err, std::string_view message) {
  if (message.empty()) return;
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
}

// "WHO write: REASON" and a line end, as perror("write") words it; `who`
// is the program's prefix ("facetor: ", or nothing at all).
inline void put_write_failure(std::FILE* err, std::string_view who, int error_number) {
  put_message(err, who);
  put_message(err, "write: ");
  put_message(err, std::strerror(error_number));
  put_message(err, "\n");
}

// The command-line arguments after the program's name (argv[0]); with
// argc == 0 there is no name and no argument.
inline std::vector<std::string> arguments_after_name(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

// The whole command line, the program's name first; `name` stands in for
// a name the system did not hand over.
inline std::vector<std::string> command_line_with_name(int argc, char** argv,
                                                       std::string_view name) {
  std::vector<std::string> words(argv, argv + (argc > 0 ? argc : 0));
  if (words.empty()) words.emplace_back(name);
  return words;
}

// Runs `run` (returning an exit status); memory that runs out anywhere in
// it ends the run with the program's message `out_of_memory` and status 1.
template <typename Run>
int out_of_memory_ends(std::FILE* err, std::string_view out_of_memory, Run&& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    put_message(err, out_of_memory);
    return kStatusFailure;
  }
}

// Writes a text of the program's own (help, version) on `out` and flushes
// it. Returns 0, or 1 after reporting a failed write as put_write_failure
// does. Takes no memory of its own.
inline int put_own_text(std::FILE* out, std::FILE* err, std::string_view who,
                        std::string_view text) {
  errno = 0;
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    error = errno;
  } else {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return kStatusSuccess;
    error = errno;
  }
  put_write_failure(err, who, error != 0 ? error : EIO);
  return kStatusFailure;
}

// The first failure of a run: its message (complete, with its line end;
// empty when it was reported where it was found, or when nothing failed)
// and its status (0: nothing failed). The message is a view of a string
// literal or of the caught failure, so the epilogue is called inside the
// catch block.
struct Failure {
  std::string_view message;
  int status = kStatusSuccess;
};

// Reports a failed write whose failure carries its complete message as
// `message`. A failure of another shape (one that carries only errno, say)
// gets a put_failure of its own beside its type, found there by the call
// in end_run.
template <typename WriteFailure>
void put_failure(std::FILE* err, const WriteFailure& failure) {
  put_message(err, failure.message);
}

// The epilogue. `flush_converted` writes out what was converted, also after
// a failure (what was written stays written); it does nothing when a write
// failed already, for a failed write is not tried again. A write that fails
// there throws WriteFailure: a failure of its own, reported after the first
// one, whose status stands. Memory that runs out there is reported after
// the first failure too, unless that was running out of memory itself.
template <typename WriteFailure, typename Flush>
int end_run(std::FILE* err, const Failure& first, std::string_view out_of_memory,
            Flush&& flush_converted) {
  std::string_view late;
  try {
    flush_converted();
  } catch (const WriteFailure& failure) {
    put_message(err, first.message);
    put_failure(err, failure);
    return first.status != kStatusSuccess ? first.status : kStatusFailure;
  } catch (const std::bad_alloc&) {
    if (first.message != out_of_memory) late = out_of_memory;
  }
  put_message(err, first.message);
  put_message(err, late);
  if (first.status != kStatusSuccess) return first.status;
  return late.empty() ? kStatusSuccess : kStatusFailure;
}

}  // namespace run_ending
