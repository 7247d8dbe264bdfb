// Text written straight to descriptor 2 while a LibraryText lives, from any
// thread and at any time, comes out as the program's messages, and not at
// all when quiet; afterwards descriptor 2 is what it was.
#include "library_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "test_support.h"

namespace {

using library_text::Descriptor2;
using library_text::LibraryText;

void say_on_descriptor_2(const std::string& text) {
  ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct Said {
  std::string before_end;  // passed on by drain() while caught
  std::string all;
};

Said catch_text(bool quiet) {
  StreamHandle err = temporary_stream();
  if (!err) return {"no temporary file", ""};
  Said said;
  {
    LibraryText caught("prog", "dem.nc", err.get(), quiet);
    EXPECT_EQ(caught.stream(), err.get());
    say_on_descriptor_2("HDF5-DIAG: Error detected in HDF5\n");
    // A worker thread of GDAL's, with no handler of the program's.
    std::thread worker([] { say_on_descriptor_2("Warning 1: block 3 is short\nERROR 4: no"); });
    worker.join();
    caught.drain();
    said.before_end = read_stream(err.get());
    say_on_descriptor_2(" such file  \r\n\nprog: dem.nc: the program's own\nWarning x: odd");
  }
  said.all = read_stream(err.get());
  return said;
}

TEST(LibraryText, PassedOnAsTheProgramsMessages) {
  Said said = catch_text(false);
  EXPECT_EQ(said.before_end,
            "prog: dem.nc: HDF5-DIAG: Error detected in HDF5\n"
            "prog: dem.nc: warning: block 3 is short\n");
  EXPECT_EQ(said.all,
            "prog: dem.nc: HDF5-DIAG: Error detected in HDF5\n"
            "prog: dem.nc: warning: block 3 is short\n"
            "prog: dem.nc: no such file\n"
            "prog: dem.nc: the program's own\n"
            "prog: dem.nc: Warning x: odd\n");
}

TEST(LibraryText, NothingWhenQuiet) {
  Said said = catch_text(true);
  EXPECT_EQ(said.before_end, "");
  EXPECT_EQ(said.all, "");
}

// After the run descriptor 2 is what it was: text goes where it went.
TEST(LibraryText, DescriptorGivenBack) {
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  TestPipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipe.write_end, STDERR_FILENO), STDERR_FILENO);
  { LibraryText caught("prog", "dem.nc", err.get(), false); }
  say_on_descriptor_2("after\n");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  pipe.close_write();
  char text[16] = {};
  EXPECT_EQ(::read(pipe.read_end, text, sizeof text), 6);
  EXPECT_EQ(std::string(text), "after\n");
  EXPECT_EQ(read_stream(err.get()), "");
}

// A fuzzer's process keeps descriptor 2 as it is.
TEST(LibraryText, LeftAloneForAFuzzer) {
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(err);
  struct stat before {};
  struct stat during {};
  ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
  LibraryText caught("prog", "dem.nc", err.get(), false, Descriptor2::left_alone);
  ASSERT_EQ(::fstat(STDERR_FILENO, &during), 0);
  EXPECT_EQ(before.st_ino, during.st_ino);
  EXPECT_EQ(before.st_dev, during.st_dev);
  EXPECT_EQ(caught.stream(), err.get());
}

}  // namespace
