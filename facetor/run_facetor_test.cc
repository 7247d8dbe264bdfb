// The program as started from the command line, with real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "facetor.h"
#include "test_support.h"
#include "version.h"

namespace facetor {
namespace {

RunResult run(const std::vector<std::string>& args) {
  return run_capturing([&](std::FILE* out, std::FILE* err) { return run_facetor(args, out, err); });
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RunFacetor, BaseNameOfAnyLength) {
  std::string base(10000, 'b');
  RunResult r = run({base});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "Cannot open geometry file " + base + ".geom\n");
}

TEST(RunFacetor, ReadsTheThreeFilesOfTheBaseName) {
  ScratchDirectory temp;
  const std::string& folder = temp.path();
  ASSERT_FALSE(folder.empty());
  std::string base = folder + "/m";
  write_file(base + ".geom", "3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n");
  write_file(base + ".vnorm", "1 1 0\n0 0 1\n3 1 1 1\n");
  write_file(base + ".ipcol", "1 1\n0.5 0.25 1\n1\n");
  const std::string surface =
      "surface poly_surf0 0 0 0  0.500000 0.250000 1.000000  0 0 0 0 0 0 0\n";
  RunResult forward = run({base});
  EXPECT_EQ(forward.status, 0);
  EXPECT_EQ(forward.err, "");
  EXPECT_EQ(forward.out,
            surface +
                "triangle poly_surf0 0.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
                "1.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
                "0.000000 1.000000 0.000000 0.000000 0.000000 -1.000000\n");
  // A second argument reverses whatever it says, also when empty.
  for (const char* mode : {"", "r", "-", "--forward"}) {
    RunResult reversed = run({base, mode});
    EXPECT_EQ(reversed.status, 0);
    EXPECT_EQ(reversed.out,
              surface +
                  "triangle poly_surf0 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000\n"
                  "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n"
                  "0.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n");
  }
}

// The help text is a golden case; the version comes from the build.
TEST(RunFacetor, VersionOnStandardOutput) {
  RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, std::string("facetor ") + SCENE_CONVERTERS_VERSION + "\n" +
                             SCENE_CONVERTERS_LICENCE_TEXT);
  // Beside a second word, --help and --version are base names like any other.
  RunResult base = run({"--help", "r"});
  EXPECT_EQ(base.status, 3);
  EXPECT_EQ(base.err, "Cannot open geometry file --help.geom\n");
}

// An optional file that exists but cannot be opened or read stops the run
// before anything is written. (Tests run as root, who may open any file,
// so the cases are a folder, a link that loops, a link that leads nowhere
// and a name too long.)
TEST(RunFacetor, OptionalFileThatCannotBeReadStopsTheRun) {
  ScratchDirectory temp;
  const std::string& folder = temp.path();
  ASSERT_FALSE(folder.empty());
  const std::string mesh = "3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n";
  enum class Bad { folder, link_to_itself, link_to_nothing };
  struct Case {
    const char* what;
    std::string base;
    std::string bad_file;  // made unreadable
    Bad kind;
    std::string reason;
  } cases[] = {
      {"colour file is a folder", folder + "/b", folder + "/b.ipcol", Bad::folder,
       "Is a directory"},
      {"normal file loops", folder + "/c", folder + "/c.vnorm", Bad::link_to_itself,
       "Too many levels of symbolic links"},
      {"colour file loops", folder + "/d", folder + "/d.ipcol", Bad::link_to_itself,
       "Too many levels of symbolic links"},
      {"normal file leads nowhere", folder + "/f", folder + "/f.vnorm", Bad::link_to_nothing,
       "No such file or directory"},
      {"colour file leads nowhere", folder + "/g", folder + "/g.ipcol", Bad::link_to_nothing,
       "No such file or directory"},
      {"name too long", folder + "/" + std::string(250, 'e'), "", Bad::link_to_itself,
       "File name too long"},
  };
  for (const Case& c : cases) {
    write_file(c.base + ".geom", mesh);
    write_file(c.base + ".ipcol", "1 1\n1 1 1\n1\n");
    std::string named = c.bad_file.empty() ? c.base + ".vnorm" : c.bad_file;
    if (!c.bad_file.empty()) std::remove(c.bad_file.c_str());
    if (c.bad_file.empty()) {
      // the name itself cannot be opened
    } else if (c.kind == Bad::folder) {
      ASSERT_EQ(mkdir(c.bad_file.c_str(), 0700), 0) << c.what;
    } else if (c.kind == Bad::link_to_itself) {
      ASSERT_EQ(symlink(c.bad_file.c_str(), c.bad_file.c_str()), 0) << c.what;
    } else {
      ASSERT_EQ(symlink((folder + "/nothing").c_str(), c.bad_file.c_str()), 0) << c.what;
    }
    RunResult r = run({c.base});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "facetor: " + named + ": " + c.reason + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(RunFacetor, OptionalFilesThatDoNotExistAreLeftOut) {
  ScratchDirectory temp;
  const std::string& folder = temp.path();
  ASSERT_FALSE(folder.empty());
  write_file(folder + "/m.geom", "1 1 0\n1 2 3\n1 1\n");
  RunResult r = run({folder + "/m"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "poly poly_surf 1.000000 2.000000 3.000000\n");
}

// A geometry file that is a pipe: what arrives is converted and handed on
// while facetor waits for more, and a bad polygon stops it at once, while
// the writer still holds the pipe open.
TEST(RunFacetor, StreamsFromAPipeAndStopsAtABadPolygon) {
  ScratchDirectory temp;
  const std::string& folder = temp.path();
  ASSERT_FALSE(folder.empty());
  std::string fifo = folder + "/m.geom";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TestPipe output;
  ASSERT_GE(output.read_end, 0);
  StreamHandle out(fdopen(output.release_write(), "w"));
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(out && err);
  auto run = std::async(std::launch::async,
                        [&] { return run_facetor({folder + "/m"}, out.get(), err.get()); });
  // Opening blocks until facetor has opened the other end.
  int writer = open(fifo.c_str(), O_WRONLY);
  EXPECT_GE(writer, 0);
  EXPECT_TRUE(write_all(writer, "3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n"));
  const std::string triangle =
      "triangle poly_surf 0.000000 0.000000 0.000000\n"
      "1.000000 0.000000 0.000000\n"
      "0.000000 1.000000 0.000000\n";
  EXPECT_EQ(read_bytes(output.read_end, triangle.size()), triangle);
  EXPECT_TRUE(write_all(writer, "3 1 2 9\n"));
  EXPECT_EQ(run.wait_for(kHangGuard), std::future_status::ready)
      << "facetor still runs after the bad polygon";
  close(writer);  // ends a run that hangs, so that the test can end
  EXPECT_EQ(run.get(), 1);
  EXPECT_EQ(read_stream(err.get()),
            "facetor: " + fifo + ": polygon 2 vertex index: 9 is outside 1..3\n");
}

TEST(RunFacetor, WriteFailureOnOutput) {
  ScratchDirectory temp;
  const std::string& folder = temp.path();
  ASSERT_FALSE(folder.empty());
  write_file(folder + "/m.geom", "1 1 0\n1 2 3\n1 1\n");
  StreamHandle full = open_stream("/dev/full", "w");
  ASSERT_TRUE(full);
  RunResult r = run_capturing(
      [&](std::FILE*, std::FILE* err) { return run_facetor({folder + "/m"}, full.get(), err); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "facetor: write: No space left on device\n");
}

}  // namespace
}  // namespace facetor
