// Whole runs in-process: failed writes, and a large run through several
// input and output blocks. The edge cases of the input format are golden
// cases under tests/cases/elevmap.
#include "elevmap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

RunResult run_to_file(const std::vector<std::string>& args, const std::string& input) {
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_elevmap(args, input_from_text(input), out, err);
  });
}

RunResult run_to_full_device(const std::vector<std::string>& args, const std::string& input) {
  StreamHandle full = open_stream("/dev/full", "wb");
  if (!full) {
    return RunResult{"", "cannot open /dev/full", -1};
  }
  return run_capturing([&](std::FILE*, std::FILE* err) {
    return run_elevmap(args, input_from_text(input), full.get(), err);
  });
}

std::string no_space_report() { return std::string("write: ") + std::strerror(ENOSPC) + "\n"; }

std::string le32(std::uint32_t item) {
  const char bytes[4] = {static_cast<char>(item), static_cast<char>(item >> 8),
                         static_cast<char>(item >> 16), static_cast<char>(item >> 24)};
  return std::string(bytes, 4);
}

// Heights "k.5" for k = 0 .. count-1, behind the size line.
std::string height_list(int count) {
  std::string input = std::to_string(count) + "\n";
  for (int k = 0; k < count; ++k) {
    input += std::to_string(k % 1000) + ".5\n";
  }
  return input;
}

TEST(ElevmapRun, LargeInputCrossesBlocks) {
  const int count = 700000;  // several input and output blocks
  RunResult result = run_to_file({}, height_list(count));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.out.size(), 4u + 4u * count);
  EXPECT_EQ(result.out.substr(0, 4), le32(count));
  for (int k : {0, 1, 262143, 262144, 699999}) {
    float expected = static_cast<float>(k % 1000) + 0.5f;
    EXPECT_EQ(result.out.substr(4 + 4 * k, 4), le32(std::bit_cast<std::uint32_t>(expected)))
        << "height " << k;
  }
}

TEST(ElevmapRun, FailedFinalFlushIsReported) {
  RunResult result = run_to_full_device({}, "2\n0\n1\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, no_space_report());
}

TEST(ElevmapRun, FormatErrorThenFailedFlushReportsBoth) {
  RunResult result = run_to_full_device({}, "2\n0\nbad\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "format error line 3\n" + no_space_report());
}

TEST(ElevmapRun, FailedBlockWriteStopsTheRunAtOnce) {
  // The output passes a whole block long before the bad last line, so a
  // run that notices the failed block write never reaches that line.
  RunResult result = run_to_full_device({}, height_list(700000) + "bad\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, no_space_report());
}

// A read that fails is an error with the system's reason, never an end
// of input: here standard input is a directory.
TEST(ElevmapRun, FailedReadIsReported) {
  int directory = ::open("/", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  RunResult result = run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_elevmap({}, input_from_fd(directory), out, err);
  });
  ::close(directory);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("elevmap: stdin: ") + std::strerror(EISDIR) + "\n");
}

TEST(ElevmapRun, HelpThatCannotBeWrittenIsReported) {
  RunResult result = run_to_full_device({"-h"}, "3\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, no_space_report());
}

// Standard input is a pipe: each height is converted and handed on while
// elevmap waits for more, and a bad line stops it at once, while the writer
// still holds the pipe open.
TEST(ElevmapRun, StreamsFromAPipeAndStopsAtABadLine) {
  TestPipe input;
  TestPipe output;
  ASSERT_GE(input.read_end, 0);
  ASSERT_GE(output.read_end, 0);
  StreamHandle out(fdopen(output.release_write(), "wb"));
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(out && err);
  auto run = std::async(std::launch::async, [&] {
    return run_elevmap({}, input_from_fd(input.read_end), out.get(), err.get());
  });
  EXPECT_TRUE(write_all(input.write_end, "2\n1.5\n"));
  EXPECT_EQ(read_bytes(output.read_end, 8), le32(2) + le32(std::bit_cast<std::uint32_t>(1.5f)));
  EXPECT_TRUE(write_all(input.write_end, "x\n"));
  EXPECT_EQ(run.wait_for(kHangGuard), std::future_status::ready)
      << "elevmap still runs after the bad line";
  input.close_write();  // ends a run that hangs, so that the test can end
  EXPECT_EQ(run.get(), 1);
  EXPECT_EQ(read_stream(err.get()), "format error line 3\n");
}

}  // namespace
