// Text written straight to descriptor 2 during a run, from any thread (a
// driver writing an export, GDAL's default handler on a worker thread),
// comes out as hfinfo's messages; afterwards descriptor 2 is as it was.
#include "library_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "test_support.h"

namespace {

void say_on_descriptor_2(const std::string& text) {
  ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(LibraryText, PassedOnAsTheProgramsMessages) {
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  TestPipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipe.write_end, STDERR_FILENO), STDERR_FILENO);
  std::string before_end;
  {
    hfinfo_text::LibraryText caught("hfinfo", "a.hf", err.get(), false);
    std::thread worker([] { say_on_descriptor_2("Warning 1: a driver's own\npart"); });
    worker.join();
    caught.drain();
    before_end = read_stream(err.get());
    say_on_descriptor_2(" of a line\nhfinfo: a.hf: the program's own\n");
  }
  say_on_descriptor_2("after\n");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  pipe.close_write();
  EXPECT_EQ(before_end, "hfinfo: a.hf: warning: a driver's own\n");
  EXPECT_EQ(read_stream(err.get()),
            "hfinfo: a.hf: warning: a driver's own\n"
            "hfinfo: a.hf: part of a line\n"
            "hfinfo: a.hf: the program's own\n");
  char text[16] = {};
  EXPECT_EQ(::read(pipe.read_end, text, sizeof text), 6);
  EXPECT_EQ(std::string(text), "after\n");
}

}  // namespace
