// Text written straight to descriptor 2 while a run lives, from any thread
// and at any time (a driver's complaint while rows are read, not only while
// the raster is opened), comes out as the program's messages, and not at all
// when quiet.
#include "library_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "bounded_run.h"
#include "test_support.h"

namespace hfimport {

namespace {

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
    LibraryText caught("hfimport", "dem.nc", err.get(), quiet);
    EXPECT_EQ(caught.stream(), err.get());
    say_on_descriptor_2("HDF5-DIAG: Error detected in HDF5\n");
    // A worker thread of GDAL's, with no handler of the program's.
    std::thread worker([] { say_on_descriptor_2("Warning 1: block 3 is short\nERROR 4: no"); });
    worker.join();
    caught.drain();
    said.before_end = read_stream(err.get());
    say_on_descriptor_2(" such file\nhfimport: dem.nc: the program's own\n");
  }
  said.all = read_stream(err.get());
  return said;
}

TEST(LibraryText, PassedOnAsTheProgramsMessages) {
  Said said = catch_text(false);
  EXPECT_EQ(said.before_end,
            "hfimport: dem.nc: HDF5-DIAG: Error detected in HDF5\n"
            "hfimport: dem.nc: warning: block 3 is short\n");
  EXPECT_EQ(said.all,
            "hfimport: dem.nc: HDF5-DIAG: Error detected in HDF5\n"
            "hfimport: dem.nc: warning: block 3 is short\n"
            "hfimport: dem.nc: no such file\n"
            "hfimport: dem.nc: the program's own\n");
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
  { LibraryText caught("hfimport", "dem.nc", err.get(), false); }
  say_on_descriptor_2("after\n");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  pipe.close_write();
  char text[16] = {};
  EXPECT_EQ(::read(pipe.read_end, text, sizeof text), 6);
  EXPECT_EQ(std::string(text), "after\n");
  EXPECT_EQ(read_stream(err.get()), "");
}

// A fuzzer's process keeps descriptor 2 as it is (in a child here: the
// switch is for the whole process).
TEST(LibraryText, LeftAloneForAFuzzer) {
  RunResult left = bounded_run([](std::FILE*, std::FILE* err) {
    struct stat before {};
    struct stat during {};
    if (::fstat(STDERR_FILENO, &before) != 0) return 2;
    leave_descriptor_2();
    LibraryText caught("hfimport", "dem.nc", err, false);
    if (::fstat(STDERR_FILENO, &during) != 0) return 2;
    return before.st_ino == during.st_ino && before.st_dev == during.st_dev ? 0 : 1;
  });
  EXPECT_EQ(left.status, 0) << left.err;
}

}  // namespace

}  // namespace hfimport
