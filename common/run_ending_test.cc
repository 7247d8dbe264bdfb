/*
 * Tests the run_ending helpers by handing them temporary streams and reading back what was written
 * there. Two write-failure types are used: WriteFailed carries its complete message, the shape the
 * default put_failure expects, while WriteFailedWithErrno carries only errno and brings its own
 * put_failure. The parameterized EndRun table crosses the first failure with what the flush does,
 * and checks the order of the messages, the status that results and that the flush runs once.
 */
#include "run_ending.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "test_support.h"

namespace {

using run_ending::Failure;

// The default put_failure writes this message member as it stands.
struct WriteFailed {
  std::string message;
};

// end_run compares views by content, so rows that pass this text as the first failure count as
// running out of memory already.
constexpr const char* kOutOfMemory = "prog: out of memory\n";

// The text put_write_failure gives for ENOSPC with the prefix "prog: ".
std::string full_disk_message() {
  return std::string("prog: write: ") + std::strerror(ENOSPC) + "\n";
}

TEST(RunEnding, ArgumentsAfterNameSkipArgvZero) {
  char name[] = "prog";
  char first[] = "a";
  char second[] = "--b";
  char* argv[] = {name, first, second, nullptr};
  EXPECT_EQ(run_ending::arguments_after_name(3, argv), (std::vector<std::string>{"a", "--b"}));
  // With argc 1 the range starts and ends after the name, so nothing is copied.
  EXPECT_EQ(run_ending::arguments_after_name(1, argv), std::vector<std::string>{});
  char* none[] = {nullptr};
  // With argc 0 both ends of the range are argv itself, so no element is read.
  EXPECT_EQ(run_ending::arguments_after_name(0, none), std::vector<std::string>{});
}

TEST(RunEnding, CommandLineWithNameFillsInAMissingName) {
  char name[] = "called-so";
  char first[] = "x";
  char* argv[] = {name, first, nullptr};
  EXPECT_EQ(run_ending::command_line_with_name(2, argv, "prog"),
            (std::vector<std::string>{"called-so", "x"}));
  char* none[] = {nullptr};
  // argc 0 leaves the words empty, so the given name is the only word.
  EXPECT_EQ(run_ending::command_line_with_name(0, none, "prog"), std::vector<std::string>{"prog"});
}

TEST(RunEnding, OwnTextIsWrittenAndFlushed) {
  StreamHandle out = temporary_stream();
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(out && err);
  EXPECT_EQ(run_ending::put_own_text(out.get(), err.get(), "prog: ", "help\n"), 0);
  EXPECT_EQ(read_stream(out.get()), "help\n");
  EXPECT_EQ(read_stream(err.get()), "");
}

// With and without the program's prefix (one program words it as perror).
TEST(RunEnding, OwnTextOnAFullDiskIsAFailedWrite) {
  for (const char* who : {"prog: ", ""}) {
    // Writes to /dev/full fail with ENOSPC; put_own_text reports that errno whether fwrite or
    // fflush fails.
    StreamHandle out = open_stream("/dev/full", "w");
    StreamHandle err = temporary_stream();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(run_ending::put_own_text(out.get(), err.get(), who, "help\n"), 1);
    // With an empty prefix the message begins at "write: ", as perror("write") words it.
    EXPECT_EQ(read_stream(err.get()), std::string(who) + "write: " + std::strerror(ENOSPC) + "\n");
  }
}

TEST(RunEnding, OutOfMemoryEndsWithTheProgramsMessage) {
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  // The status of a run that does not throw passes through unchanged and nothing is written.
  EXPECT_EQ(run_ending::out_of_memory_ends(err.get(), kOutOfMemory, [] { return 7; }), 7);
  EXPECT_EQ(run_ending::out_of_memory_ends(err.get(), kOutOfMemory,
                                           []() -> int { throw std::bad_alloc(); }),
            1);
  // Only the throwing run wrote, and exactly once.
  EXPECT_EQ(read_stream(err.get()), kOutOfMemory);
}

// The epilogue's table: the first failure, what the flush does, and the
// messages and status that result.
enum class FlushEnds { written, write_fails, memory_runs_out };

struct EndingCase {
  const char* name;
  Failure first;
  FlushEnds flush;
  std::string messages;
  int status;
};

class EndRun : public testing::TestWithParam<EndingCase> {};

TEST_P(EndRun, ReportsInOrderAndTheFirstStatusStands) {
  const EndingCase& c = GetParam();
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  int flushes = 0;
  // Counting calls shows that the flush runs exactly once, also when it throws.
  int status = run_ending::end_run<WriteFailed>(err.get(), c.first, kOutOfMemory, [&] {
    ++flushes;
    if (c.flush == FlushEnds::write_fails) throw WriteFailed{full_disk_message()};
    if (c.flush == FlushEnds::memory_runs_out) throw std::bad_alloc();
  });
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(read_stream(err.get()), c.messages);
  EXPECT_EQ(status, c.status);
}

// Examples: reported_already writes nothing yet keeps status 10; write_fails_at_the_end turns
// status 0 into 1; after bad input the status 2 stands under either late failure;
// memory_runs_out_again prints the message once, since the first failure already has that text.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndRun,
    testing::Values(
        EndingCase{"clean", {}, FlushEnds::written, "", 0},
        EndingCase{"reported_already", {"", 10}, FlushEnds::written, "", 10},
        EndingCase{"bad_input", {"bad line 3\n", 2}, FlushEnds::written, "bad line 3\n", 2},
        EndingCase{"write_fails_at_the_end", {}, FlushEnds::write_fails, full_disk_message(), 1},
        EndingCase{"write_fails_after_bad_input",
                   {"bad line 3\n", 2},
                   FlushEnds::write_fails,
                   "bad line 3\n" + full_disk_message(),
                   2},
        EndingCase{"write_fails_after_out_of_memory",
                   {kOutOfMemory, 1},
                   FlushEnds::write_fails,
                   kOutOfMemory + full_disk_message(),
                   1},
        EndingCase{"memory_runs_out_in_the_flush", {}, FlushEnds::memory_runs_out, kOutOfMemory, 1},
        EndingCase{"memory_runs_out_after_bad_input",
                   {"bad line 3\n", 2},
                   FlushEnds::memory_runs_out,
                   std::string("bad line 3\n") + kOutOfMemory,
                   2},
        EndingCase{"memory_runs_out_again",
                   {kOutOfMemory, 1},
                   FlushEnds::memory_runs_out,
                   kOutOfMemory,
                   1}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// A write failure that carries only its errno reports through its own
// put_failure.
struct WriteFailedWithErrno {
  int error_number;
};

// end_run's unqualified call finds this overload by argument-dependent lookup, since the type is
// declared in this namespace.
void put_failure(std::FILE* err, const WriteFailedWithErrno& failure) {
  run_ending::put_write_failure(err, "prog: ", failure.error_number);
}

TEST(RunEnding, AFailureOfAnotherShapeReportsItself) {
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  // Out of memory comes first, then the write failure's own text; both statuses are 1.
  int status = run_ending::end_run<WriteFailedWithErrno>(
      err.get(), {kOutOfMemory, 1}, kOutOfMemory, [] { throw WriteFailedWithErrno{ENOSPC}; });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_stream(err.get()), kOutOfMemory + full_disk_message());
}

}  // namespace
