// The command line, the end of a run and streaming: what run_scenelift does
// around the translation itself.

#include "driver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "fatal.h"
#include "test_support.h"
#include "version.h"

namespace {

TEST(Driver, TwoArgumentsGiveUsageWithTheInvocationName) {
  RunResult r = run_on_text("sphere s 1 0 0 0", {"./bin/lift", "a.old", "b.old"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "usage: ./bin/lift [oldfile]\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Driver, HelpAndVersion) {
  RunResult help = run_on_text("sphere s 1 0 0 0", {"./bin/lift", "--help"});
  EXPECT_EQ(help.out.rfind("usage: scenelift [oldfile]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  RunResult version = run_on_text("sphere s 1 0 0 0", {"scenelift", "--version"});
  EXPECT_EQ(version.out, "scenelift " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

TEST(Driver, DashReadsStandardInputAndMessagesCallItStdin) {
  RunResult r = run_on_text("sphere s 1 0 0 0\nfov ,", {"scenelift", "-"});
  EXPECT_EQ(r.out, std::string(kHeaderLines) + "sphere s 1 0 0 0 \nfov ");
  EXPECT_EQ(r.err, "scenelift: stdin, line 2: parse error \n");
  EXPECT_EQ(r.status, 1);
}

// Before any line marker, messages name the file as it was given.
TEST(Driver, ErrorsInANamedFileNameItAndTheirLine) {
  char path[] = "/tmp/scenelift_test_XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  struct Case {
    const char* scene;
    const char* message;
  };
  const Case cases[] = {
      {"fov ,\n", ", line 1: parse error \n"},
      {"up 0 0 1\n\n/* two\nlines */ fov ,\n", ", line 4: parse error \n"},
  };
  for (const Case& c : cases) {
    File scene{std::fopen(path, "w")};
    std::fputs(c.scene, scene.get());
    scene.reset();
    RunResult r = run_on_text("", {"scenelift", path});
    EXPECT_EQ(r.err, "scenelift: " + std::string(path) + c.message);
    EXPECT_EQ(r.status, kExitError);
  }
  ::unlink(path);
}

// Scanner failures stop at once: no reduction runs after them, so a
// statement waiting for its next token is left without its line end.
TEST(Driver, ScannerFailureStopsBeforeAnyFurtherReduction) {
  RunResult r = run_on_text(std::string("fov 45 \0 eyep 0 0 1", 19));
  EXPECT_EQ(r.out, std::string(kHeaderLines) + "fov 45 ");
  EXPECT_EQ(r.err, "no match in flex scanner - possible NULL in input\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Driver, HostileInputsEndWithTheirMessage) {
  struct Case {
    std::string input;
    std::string output;  // after the header lines
    std::string message;
    int status;
  };
  const std::string longest(12287, 'n');
  const std::string ten_megabytes(10 << 20, 'x');
  const Case cases[] = {
      {"sphere " + longest + " 1 0 0 0", "sphere " + longest + " 1 0 0 0 \n", "", 0},
      {"sphere " + std::string(20000, 'n'), "sphere ", "flex input buffer overflowed\n", 1},
      {std::string("\0", 1), "", "no match in flex scanner - possible NULL in input\n", 1},
      {"/* never closed", "/* never closed\n", "", 0},
      {"#define X", "\n#define X\n", "", 0},
      {"/*" + ten_megabytes + "*/", "/*" + ten_megabytes + "*/\n", "", 0},
      {"#" + ten_megabytes + "\n", "\n#" + ten_megabytes + "\n", "", 0},
      {"\x80\xff", "", "scenelift: stdin, line 1: parse error \n", 1},
  };
  for (const Case& c : cases) {
    RunResult r = run_on_text(c.input);
    EXPECT_EQ(r.out, kHeaderLines + c.output) << c.input.substr(0, 40);
    EXPECT_EQ(r.err, c.message) << c.input.substr(0, 40);
    EXPECT_EQ(r.status, c.status) << c.input.substr(0, 40);
  }
}

TEST(Driver, DeepNestingReportsStackOverflow) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "define d\n";
  RunResult r = run_on_text(text);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "scenelift: stdin, line 4999: parser stack overflow \n");
  EXPECT_EQ(r.out, kHeaderLines);
}

// Standard output on a full device: every failure is reported once, in the
// order they happened, and the first one's status is the run's.
TEST(Driver, FailedWritesAreReportedOnceAfterTheFirstFailure) {
  std::string nested;
  for (int i = 0; i < 4999; ++i) nested += "define d\n";
  std::string spheres;
  for (int i = 0; i < 20000; ++i) spheres += "sphere s 1 0 0 0\n";
  const std::string no_space = "scenelift: write: No space left on device\n";
  struct Case {
    std::string input;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {"sphere s 1 0 0 0\n", no_space, 1},
      {spheres, no_space, 1},  // fails while translating, not only at the end
      {nested, "scenelift: stdin, line 4999: parser stack overflow \n" + no_space, 2},
      {"fov ,", "scenelift: stdin, line 1: parse error \n" + no_space, 1},
      {std::string("up\0", 3), "no match in flex scanner - possible NULL in input\n" + no_space, 1},
  };
  for (const Case& c : cases) {
    RunResult r = run_on_text(c.input, {"scenelift"}, "/dev/full");
    EXPECT_EQ(r.err, c.message) << c.input.substr(0, 20);
    EXPECT_EQ(r.status, c.status) << c.input.substr(0, 20);
  }
}

// Reads what arrives on `fd` until `wanted` has, or a guard against a hang
// expires. Returns what was read.
std::string read_until(int fd, const std::string& wanted) {
  std::string text;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char block[4096];
    ssize_t got = ::read(fd, block, sizeof block);
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  return text;
}

// A producer that sends a line, waits for its translation, sends a bad
// line and then keeps the pipe open: the program must translate what it
// has before waiting for more, and must report the error and end without
// waiting for the end of the input. The timeouts only guard against a
// hang; nothing here measures speed.
TEST(Driver, PipeInputIsTranslatedAsItArrives) {
  int input_pipe[2];
  int output_pipe[2];
  ASSERT_EQ(::pipe(input_pipe), 0);
  ASSERT_EQ(::pipe(output_pipe), 0);
  File in{::fdopen(input_pipe[0], "r")};
  File out{::fdopen(output_pipe[1], "w")};
  File translated{::fdopen(output_pipe[0], "r")};  // read through its descriptor
  File err = temp_file();
  ASSERT_TRUE(in && out && translated && err);

  std::mutex mutex;
  std::condition_variable changed;
  bool run_returned = false;
  bool translation_seen = false;
  bool held_open_until_the_end = false;
  std::thread producer([&] {
    const std::string first = "sphere s 1 0 0 0\n";
    EXPECT_EQ(::write(input_pipe[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::string seen = read_until(output_pipe[0], "sphere s 1 0 0 0 \n");
    translation_seen = seen == std::string(kHeaderLines) + "sphere s 1 0 0 0 \n";
    const std::string bad = "fov ,\n";
    EXPECT_EQ(::write(input_pipe[1], bad.data(), bad.size()), static_cast<ssize_t>(bad.size()));
    std::unique_lock<std::mutex> lock(mutex);
    held_open_until_the_end = changed.wait_for(lock, std::chrono::seconds(60), [&] { return run_returned; });
    ::close(input_pipe[1]);
  });

  int status = run_scenelift({"scenelift"}, in.get(), out.get(), err.get());
  {
    std::lock_guard<std::mutex> lock(mutex);
    run_returned = true;
  }
  changed.notify_one();
  producer.join();
  out.reset();

  EXPECT_TRUE(translation_seen) << "the first line's translation was not written before waiting";
  EXPECT_TRUE(held_open_until_the_end) << "the run waited for the end of the input";
  EXPECT_EQ(read_until(output_pipe[0], "fov "), "fov ");
  EXPECT_EQ(read_all(err.get()), "scenelift: stdin, line 2: parse error \n");
  EXPECT_EQ(status, kExitError);
}

}  // namespace
