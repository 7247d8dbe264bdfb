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
#include <random>
#include <string>
#include <vector>

#include "height_parse.h"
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

// What a run must give: every piece as the line reader hands them out,
// converted on its own by the general path, up to the first that does not
// convert. The input's first line is the grid size 3.
RunResult piece_by_piece(const std::string& input) {
  RunResult expected{le32(3), "", 0};
  std::string_view rest = std::string_view(input).substr(2);
  std::uint32_t lines = 1;
  while (!rest.empty()) {
    std::size_t line_feed = rest.substr(0, 4095).find('\n');
    std::size_t length = line_feed == std::string_view::npos
                             ? std::min<std::size_t>(rest.size(), 4095)
                             : line_feed + 1;
    ++lines;
    float height = 0;
    if (!parse_height(rest.substr(0, length), height)) {
      expected.err = "format error line " + std::to_string(lines) + "\n";
      expected.status = 1;
      break;
    }
    expected.out += le32(std::bit_cast<std::uint32_t>(height));
    rest.remove_prefix(length);
  }
  return expected;
}

void expect_piece_by_piece(const std::string& input) {
  RunResult expected = piece_by_piece(input);
  RunResult result = run_to_file({}, input);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.status, expected.status);
  ASSERT_EQ(result.out.size(), expected.out.size());
  EXPECT_TRUE(result.out == expected.out) << "outputs differ";
}

std::string random_usual_line(std::mt19937& random) {
  std::string line = random() % 2 ? "-" : "";
  line.append(std::to_string(random() % 1000)).append(".");
  return line.append(std::to_string(random() % 100000)).append("\n");
}

// Usual lines ("-12.5"), which are converted where they lie in the input
// block, mixed with every other kind, which go piece by piece: the whole
// output must be what converting each piece on its own gives, across the
// input blocks and up to the first line that does not convert.
TEST(ElevmapRun, UsualAndOtherLinesMixedAcrossBlocks) {
  const char* const others[] = {" 1.5\n",      "1.5\r\n", "+2\n",          "1e3\n",
                                "123456789\n", "0x1p3\n", "inf\n",         "1.5 junk\n",
                                "-.25\n",      "7.\n",    "0.123456789\n",
                                "\xfa\x39\n",  // a byte above the digits, then "9"
                                "1.5"};
  std::mt19937 random(25);
  std::string input = "3\n";
  while (input.size() < (std::size_t{3} << 20)) {
    std::string line;
    if (random() % 4 != 0) {
      line = random_usual_line(random);
    } else if (random() % 50 == 0) {
      line = std::string(4095 + random() % 3, '1');  // pieces cut at 4095 bytes
      line += "\n";
    } else {
      line = others[random() % (sizeof others / sizeof others[0] - 1)];
    }
    input += line;
  }
  input += others[sizeof others / sizeof others[0] - 1];  // no line feed at the end
  expect_piece_by_piece(input);
}

// Long runs of usual lines, so that the later part of each large stretch
// read goes to the second core, with now and then another line that it
// must leave alone (the stretch then ends there and the rest is shared
// again), and a line that does not convert placed in turn near the start,
// at a stretch's middle, near an input block's end and at the very end.
TEST(ElevmapRun, SharedStretchesGiveTheSameOutput) {
  const char* const others[] = {"1e3\n", " 2.5\n", "12345678901.5\n", "-.5\n"};
  for (std::size_t gap : {0, 997, 30011}) {
    std::mt19937 random(static_cast<unsigned>(gap));
    std::string input = "3\n";
    std::string long_line = std::string(5000, '7') + "\n";
    while (input.size() < (std::size_t{5} << 19)) {
      if (gap != 0 && random() % gap == 0) {
        std::size_t pick = random() % 5;
        input += pick == 4 ? long_line : others[pick];
      } else {
        input += random_usual_line(random);
      }
    }
    SCOPED_TRACE("gap " + std::to_string(gap));
    expect_piece_by_piece(input);
    for (std::size_t where : {std::size_t{100}, std::size_t{400000}, std::size_t{550000},
                              (std::size_t{1} << 20) - 5, input.size() - 9}) {
      SCOPED_TRACE("bad line at " + std::to_string(where));
      std::size_t line_start = input.rfind('\n', where) + 1;
      std::string with_bad_line = input.substr(0, line_start) + "12x\n" + input.substr(line_start);
      expect_piece_by_piece(with_bad_line);
    }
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
