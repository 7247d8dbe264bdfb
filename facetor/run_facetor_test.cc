// The program as started from the command line, with real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "facetor.h"
#include "test_streams.h"

namespace facetor {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result run(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Result result{run_facetor(args, out, err), testing::content_of(out), testing::content_of(err)};
  std::fclose(out);
  std::fclose(err);
  return result;
}

// A fresh folder under $TMPDIR (inside the build tree under ctest), removed
// with everything in it when the test ends.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "facetor_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RunFacetor, WrongArgumentCountsGiveUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a", "b", "c"},
        std::vector<std::string>{"", "", "", ""}}) {
    Result r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "usage: facetor basename\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(RunFacetor, MissingGeometryFileNamesTheComposedName) {
  TempFolder temp;
  const std::string& folder = temp.path;
  ASSERT_FALSE(folder.empty());
  Result r = run({folder + "/none"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "Cannot open geometry file " + folder + "/none.geom\n");
  EXPECT_EQ(r.out, "");
}

TEST(RunFacetor, BaseNameOfAnyLength) {
  std::string base(10000, 'b');
  Result r = run({base});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "Cannot open geometry file " + base + ".geom\n");
}

TEST(RunFacetor, ReadsTheThreeFilesOfTheBaseName) {
  TempFolder temp;
  const std::string& folder = temp.path;
  ASSERT_FALSE(folder.empty());
  std::string base = folder + "/m";
  write_file(base + ".geom", "3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n");
  write_file(base + ".vnorm", "1 1 0\n0 0 1\n3 1 1 1\n");
  write_file(base + ".ipcol", "1 1\n0.5 0.25 1\n1\n");
  const std::string surface =
      "surface poly_surf0 0 0 0  0.500000 0.250000 1.000000  0 0 0 0 0 0 0\n";
  Result forward = run({base});
  EXPECT_EQ(forward.status, 0);
  EXPECT_EQ(forward.err, "");
  EXPECT_EQ(forward.out, surface +
                             "triangle poly_surf0 0.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
                             "1.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
                             "0.000000 1.000000 0.000000 0.000000 0.000000 -1.000000\n");
  // A second argument reverses whatever it says, also when empty.
  for (const char* mode : {"", "r", "--forward"}) {
    Result reversed = run({base, mode});
    EXPECT_EQ(reversed.status, 0);
    EXPECT_EQ(reversed.out, surface +
                                "triangle poly_surf0 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000\n"
                                "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n"
                                "0.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n");
  }
}

TEST(RunFacetor, UnreadableNormalFileIsReported) {
  TempFolder temp;
  const std::string& folder = temp.path;
  ASSERT_FALSE(folder.empty());
  write_file(folder + "/m.geom", "0 0 0\n");
  ASSERT_EQ(mkdir((folder + "/m.vnorm").c_str(), 0700), 0);
  Result r = run({folder + "/m"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "facetor: " + folder + "/m.vnorm: normal count: read error: Is a directory\n");
}

TEST(RunFacetor, WriteFailureOnOutput) {
  TempFolder temp;
  const std::string& folder = temp.path;
  ASSERT_FALSE(folder.empty());
  write_file(folder + "/m.geom", "1 1 0\n1 2 3\n1 1\n");
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(run_facetor({folder + "/m"}, full, err), 1);
  EXPECT_EQ(testing::content_of(err), "write: No space left on device\n");
  std::fclose(full);
  std::fclose(err);
}

}  // namespace
}  // namespace facetor
