// The command line, the end of a run and streaming: what run_scenelift does
// around the translation itself.

#include "driver.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <future>
#include <string>

#include "fatal.h"
#include "scenelift_test_support.h"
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
    StreamHandle scene = open_stream(path, "w");
    std::fputs(c.scene, scene.get());
    scene.reset();
    RunResult r = run_on_text("", {"scenelift", path});
    EXPECT_EQ(r.err, "scenelift: " + std::string(path) + c.message);
    EXPECT_EQ(r.status, kStatusFailure);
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

// A run with the calling thread held to one processor, as under `taskset -c
// 0`: the translator starts no second thread and scans every token itself.
RunResult run_on_one_processor(const std::string& input) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {"", "no affinity", -1};
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return {"", "no affinity", -1};
  RunResult r = run_on_text(input);
  ::sched_setaffinity(0, sizeof allowed, &allowed);
  return r;
}

// The tabs and comments the scanner copies just before it fails are written
// before the run stops, whichever thread scanned them: each case alone (the
// engine scans it), after enough statements that the scanner has moved to
// its thread, and after a regular file's worth that has it there from the
// start; each also on one processor, where no thread is started.
TEST(Driver, CopiedTextBeforeAScannerFailureIsWrittenOnEveryPath) {
  const std::string nul("\0", 1);
  const std::string no_match = "no match in flex scanner - possible NULL in input\n";
  const std::string overflow = "flex input buffer overflowed\n";
  const std::string too_long(20000, 'n');
  struct Case {
    std::string input;
    std::string output;  // after the header lines and what precedes the case
    std::string message;
  };
  const Case cases[] = {
      {"/* c */" + nul, "/* c */\n", no_match},
      {"fov 1\t" + nul, "fov 1 \t", no_match},
      {"sphere s 1\t/* a */ 0 /* b */\t" + nul, "sphere s 1 \t/* a */\n0 /* b */\n\t", no_match},
      {"/* deep */" + too_long, "/* deep */\n", overflow},
      {"sphere s 1 0 0 0 /* a */\t" + too_long, "sphere s 1 0 0 0 \n/* a */\n\t", overflow},
  };
  // Six tokens a statement: 4,000 of them pass kTokensBeforeThread; 64,000
  // make more than the 1 MiB of a file worth the thread from its start.
  std::string before_thread, before_large;
  for (int i = 0; i < 64000; ++i) {
    (i < 4000 ? before_thread : before_large).append("sphere s 1 0 0 0\n");
  }
  before_large.insert(0, before_thread);
  for (const std::string& before : {std::string(), before_thread, before_large}) {
    std::string translated_before;
    for (size_t at = 0; at < before.size(); at = before.find('\n', at) + 1)
      translated_before.append("sphere s 1 0 0 0 \n");
    for (const Case& c : cases) {
      const std::string input = before + c.input;
      const std::string what =
          c.input.substr(0, 20) + " after " + std::to_string(before.size()) + " bytes";
      for (bool one_processor : {false, true}) {
        RunResult r = one_processor ? run_on_one_processor(input) : run_on_text(input);
        EXPECT_TRUE(r.out == kHeaderLines + translated_before + c.output)
            << what << (one_processor ? ", one processor: " : ": ")
            << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 60));
        EXPECT_EQ(r.err, c.message) << what;
        EXPECT_EQ(r.status, kStatusFailure) << what;
      }
    }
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

// The test sends a line, waits for its translation, sends a bad line and
// then keeps the pipe open: the program must translate what it
// has before waiting for more, and must report the error and end without
// waiting for the end of the input. Once with a short scene, which the
// engine scans for itself, and once after a scene long enough for the
// scanner to move to its own thread.
TEST(Driver, PipeInputIsTranslatedAsItArrives) {
  std::string long_scene;
  for (int i = 0; i < 4000; ++i) long_scene += "sphere s 1 0 0 0\n";  // 24000 tokens
  std::string long_translation;
  for (int i = 0; i < 4000; ++i) long_translation += "sphere s 1 0 0 0 \n";
  for (const std::string& before : {std::string(), long_scene}) {
    TestPipe input;
    TestPipe output;
    ASSERT_GE(input.read_end, 0);
    ASSERT_GE(output.read_end, 0);
    StreamHandle in(::fdopen(input.release_read(), "r"));
    StreamHandle out(::fdopen(output.release_write(), "w"));
    StreamHandle err = temporary_stream();
    ASSERT_TRUE(in && out && err);
    auto run = std::async(std::launch::async, [&] {
      return run_scenelift({"scenelift"}, in.get(), out.get(), err.get());
    });
    EXPECT_TRUE(write_all(input.write_end, before + "sphere s 1 0 0 0\n"));
    const std::string first = std::string(kHeaderLines) + (before.empty() ? "" : long_translation) +
                              "sphere s 1 0 0 0 \n";
    EXPECT_EQ(read_bytes(output.read_end, first.size()), first)
        << "the last line's translation was not written before waiting";
    EXPECT_TRUE(write_all(input.write_end, "fov ,\n"));
    EXPECT_EQ(run.wait_for(kHangGuard), std::future_status::ready)
        << "the run waited for the end of the input";
    input.close_write();  // ends a run that hangs, so that the test can end
    EXPECT_EQ(run.get(), kStatusFailure);
    out.reset();
    EXPECT_EQ(read_bytes(output.read_end, 5), "fov ");
    EXPECT_EQ(
        read_stream(err.get()),
        "scenelift: stdin, line " + std::to_string(before.empty() ? 2 : 4002) + ": parse error \n");
  }
}

}  // namespace
