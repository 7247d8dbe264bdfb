#include "sink.h"

#include <gtest/gtest.h>

#include <string>

#include "fatal.h"
#include "test_support.h"

namespace {

struct SinkFixture {
  std::FILE* out = std::tmpfile();
  OutputSink sink;
  SinkFixture() { open_sink(sink, out); }
  std::string written() {
    flush_sink(sink);
    return read_stream(out);
  }
};

TEST(Sink, WordsAndNumbersEndWithABlank) {
  SinkFixture f;
  put_word(f.sink, "sphere");
  put_number(f.sink, 0.00005);
  put_number(f.sink, 0.000001);
  put_number(f.sink, -0.0);
  Triple v = {1, -2.25, 1234567};
  put_vector(f.sink, v);
  put_newline(f.sink);
  EXPECT_EQ(f.written(), "sphere 0.00005 1e-006 0 1 -2.25 1.23457e+006 \n");
}

TEST(Sink, MarksWithoutOpenCaptureChangeNothing) {
  SinkFixture f;
  mark_capture_list(f.sink);
  mark_capture_grid(f.sink, 1, 2, 3);
  EXPECT_EQ(f.sink.capture_top, nullptr);
  EXPECT_EQ(f.written(), "");
}

TEST(Sink, GridCaptureIsWrittenWithHeaderTextAndEnd) {
  SinkFixture f;
  begin_capture(f.sink, "g");
  put_text(f.sink, "\nX\n");
  mark_capture_grid(f.sink, 4, 5, 6);
  end_capture(f.sink);
  EXPECT_EQ(f.written(), "name g grid 4 5 6\nX\nend");
}

TEST(Sink, InnerCaptureReachesOutputOnlyWithTheOuter) {
  SinkFixture f;
  begin_capture(f.sink, "outer");
  put_text(f.sink, "a");
  begin_capture(f.sink, "inner");
  put_text(f.sink, "b");
  end_capture(f.sink);
  EXPECT_EQ(std::string(f.sink.capture_top->captured), "aname inner listbend");
  flush_sink(f.sink);
  EXPECT_EQ(std::ftell(f.out), 0);
  put_text(f.sink, "c");
  end_capture(f.sink);
  EXPECT_EQ(f.written(), "name outer listaname inner listbendcend");
}

TEST(Sink, CaptureGrowsAndKeepsEveryCharacterInOrder) {
  SinkFixture f;
  begin_capture(f.sink, "big");
  std::string text;
  for (int i = 0; i < 262144; ++i) text += static_cast<char>('a' + i % 26);
  for (char ch : text) put_char(f.sink, ch);
  EXPECT_EQ(f.sink.capture_top->capacity, 524288);
  EXPECT_EQ(f.sink.capture_top->length, 262144);
  end_capture(f.sink);
  EXPECT_EQ(f.written(), "name big list" + text + "end");
}

TEST(Sink, CaptureBeyondItsLimitFailsTheRun) {
  SinkFixture f;
  f.sink.capture_limit = 524288;  // stands in for the 32-bit capacity
  begin_capture(f.sink, "big");
  std::string text(524287, 'x');
  put_bytes(f.sink, text.data(), text.size());
  try {
    put_char(f.sink, 'y');
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "realloc failed!\n");
    EXPECT_EQ(failure.status, 255);
  }
  discard_captures(f.sink);
}

TEST(Sink, FailedWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  OutputSink sink;
  open_sink(sink, full);
  std::string text(200000, 'x');
  try {
    put_bytes(sink, text.data(), text.size());
    flush_sink(sink);
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "scenelift: write: No space left on device\n");
    EXPECT_EQ(failure.status, 1);
  }
  std::fclose(full);
}

}  // namespace
