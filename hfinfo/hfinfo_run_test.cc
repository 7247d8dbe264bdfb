// Whole runs of hfinfo in-process on .hf files written here: the summary
// of good and damaged files, files that cannot be read, and failed writes.
// The preview and the export are picture_test.cc; the round trip back
// through hfimport is round_trip_test.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hfinfo.h"
#include "hfinfo_test_support.h"

namespace {

struct SummaryCase {
  const char* name;
  // The whole file, size word included, so a case can also be shorter than four bytes or carry
  // trailing junk.
  std::string bytes;
  const char* out;  // {F} stands for the file's path
  const char* err;
  int status;
};

// GoogleTest prints a failing parameter through this, so a failure shows the case's name and not
// its raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

// Each case writes its bytes as a.hf in a fresh scratch folder, runs hfinfo with that path as the
// only argument, and compares both streams after putting the path in place of every {F}.
TEST_P(SummaryTest, DescribesTheFile) {
  const SummaryCase& c = GetParam();
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", c.bytes);
  // An empty path means the scratch file could not be written; the case stops rather than run on a
  // file that is not there.
  ASSERT_FALSE(file.empty());
  RunResult result = run({file});
  EXPECT_EQ(result.out, replaced(c.out, file));
  EXPECT_EQ(result.err, replaced(c.err, file));
  EXPECT_EQ(result.status, c.status);
}

// Worked lengths: a 2 x 2 grid needs 4 + 4 x 4 = 20 bytes. For truncated, 3 x 3 needs 40 but seven
// heights give 32; 7 / 3 makes 2 whole rows, so only 1 to 6 are counted (mean 3.5) and the 70 is
// left out. For overlong, 4 + 8 + 1 = 13 against 8. For huge_claimed_grid, 2147483647 squared is
// 4611686014132420609; times 4 plus 4 is 18446744056529682440, still within 64 bits. Non-finite
// heights are counted apart and kept out of lowest, highest and mean.
INSTANTIATE_TEST_SUITE_P(
    Files, SummaryTest,
    ::testing::Values(
        SummaryCase{"good", hf_bytes(2, {1, -2.5f, 0.1f, -0.0f}),
                    "file: {F}\ngrid: 2 x 2 (4 heights)\nlength: 20 bytes, as the grid size needs\n"
                    "lowest: -2.5\nhighest: 1\nmean: -0.35\nnon-finite: 0\n",
                    "", 0},
        SummaryCase{"negative_zero_and_one_height", hf_bytes(1, {-0.0f}),
                    "file: {F}\ngrid: 1 x 1 (1 height)\nlength: 8 bytes, as the grid size needs\n"
                    "lowest: -0\nhighest: -0\nmean: 0\nnon-finite: 0\n",
                    "", 0},
        SummaryCase{"non_finite_counted", hf_bytes(2, {kNaN, kInf, -kInf, 7}),
                    "file: {F}\ngrid: 2 x 2 (4 heights)\nlength: 20 bytes, as the grid size needs\n"
                    "lowest: 7\nhighest: 7\nmean: 7\nnon-finite: 3 (NaN 1, +inf 1, -inf 1)\n",
                    "", 0},
        SummaryCase{
            "nothing_finite", hf_bytes(1, {kNaN}),
            "file: {F}\ngrid: 1 x 1 (1 height)\nlength: 8 bytes, as the grid size needs\n"
            "lowest: none\nhighest: none\nmean: none\nnon-finite: 1 (NaN 1, +inf 0, -inf 0)\n",
            "", 0},
        SummaryCase{"empty_grid", hf_bytes(0, {}),
                    "file: {F}\ngrid: 0 x 0 (0 heights)\nlength: 4 bytes, as the grid size needs\n",
                    "", 0},
        SummaryCase{"truncated", hf_bytes(3, {1, 2, 3, 4, 5, 6, 70}),
                    "file: {F}\ngrid: 3 x 3 (9 heights)\n"
                    "length: 32 bytes, 8 too few for the grid size (40 needed)\n"
                    "counted: 6 heights, the 2 whole rows the file holds\n"
                    "lowest: 1\nhighest: 6\nmean: 3.5\nnon-finite: 0\n",
                    "hfinfo: {F}: truncated: 32 bytes, the 3 x 3 grid needs 40\n", 1},
        SummaryCase{"truncated_in_first_row", hf_bytes(3, {1}),
                    "file: {F}\ngrid: 3 x 3 (9 heights)\n"
                    "length: 8 bytes, 32 too few for the grid size (40 needed)\n"
                    "counted: none, the file holds no whole row\n",
                    "hfinfo: {F}: truncated: 8 bytes, the 3 x 3 grid needs 40\n", 1},
        SummaryCase{"overlong", hf_bytes(1, {4, 5}) + "x",
                    "file: {F}\ngrid: 1 x 1 (1 height)\n"
                    "length: 13 bytes, 5 too many for the grid size (8 needed)\n"
                    "lowest: 4\nhighest: 4\nmean: 4\nnon-finite: 0\n",
                    "hfinfo: {F}: overlong: 13 bytes, the 1 x 1 grid needs 8\n", 1},
        SummaryCase{"empty_file", "",
                    "file: {F}\nlength: 0 bytes, too short to hold the grid size\n",
                    "hfinfo: {F}: the file is 0 bytes long, too short to hold the grid size\n", 1},
        SummaryCase{"three_bytes", std::string("\x01\x00\x00", 3),
                    "file: {F}\nlength: 3 bytes, too short to hold the grid size\n",
                    "hfinfo: {F}: the file is 3 bytes long, too short to hold the grid size\n", 1},
        SummaryCase{"negative_grid", hf_bytes(-2, {1, 2}),
                    "file: {F}\ngrid: -2 (negative: no grid)\nlength: 12 bytes, 2 heights\n",
                    "hfinfo: {F}: the grid size -2 is negative\n", 1},
        SummaryCase{"huge_claimed_grid", hf_bytes(2147483647, {1, 2}),
                    "file: {F}\ngrid: 2147483647 x 2147483647 (4611686014132420609 heights)\n"
                    "length: 12 bytes, 18446744056529682428 too few for the grid size "
                    "(18446744056529682440 needed)\n"
                    "counted: none, the file holds no whole row\n",
                    "hfinfo: {F}: truncated: 12 bytes, the 2147483647 x 2147483647 grid needs "
                    "18446744056529682440\n",
                    1}),
    case_name);

TEST(Hfinfo, FilesThatCannotBeRead) {
  ScratchDirectory scratch;
  // A missing file reports the system's own error text after the path.
  RunResult missing = run({scratch.path() + "/none.hf"});
  EXPECT_EQ(missing.err, "hfinfo: " + scratch.path() + "/none.hf: No such file or directory\n");
  EXPECT_EQ(missing.status, kStatusFailure);
  // A directory and /dev/null are both refused by the regular-file check, so the run never reads a
  // device or blocks on one.
  RunResult directory = run({scratch.path()});
  EXPECT_EQ(directory.err, "hfinfo: " + scratch.path() + ": not a regular file\n");
  EXPECT_EQ(directory.status, kStatusFailure);
  RunResult device = run({"/dev/null"});
  EXPECT_EQ(device.err, "hfinfo: /dev/null: not a regular file\n");
  EXPECT_EQ(device.status, kStatusFailure);
}

// The file's name goes into GDAL's raster description as XML text.
TEST(Hfinfo, NamesThatXmlWouldTakeApart) {
  ScratchDirectory scratch;
  std::string file = scratch.write("a&b <c> \"d\" 'e'.hf", hf_bytes(1, {3}));
  ASSERT_FALSE(file.empty());
  // The statistics can only come out if GDAL opens the raster through the description that carries
  // this name, so a found highest of 3 shows the name survived.
  RunResult result = run({file});
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("\nhighest: 3\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.status, kStatusSuccess);
}

TEST(Hfinfo, AFailedWriteIsReportedAfterTheLengthProblem) {
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", hf_bytes(2, {1}));
  // Every write to /dev/full fails with ENOSPC, so any output hfinfo puts on standard output fails
  // at its flush.
  StreamHandle full = open_stream("/dev/full", "w");
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(full && err);
  // The file holds its size and one height: 8 bytes against the 20 a 2 x 2 grid needs. The length
  // message comes first, the write failure after it, and the status stays the failure one.
  EXPECT_EQ(run_hfinfo({file}, full.get(), err.get()), kStatusFailure);
  EXPECT_EQ(read_stream(err.get()), "hfinfo: " + file +
                                        ": truncated: 8 bytes, the 2 x 2 grid needs 20\n"
                                        "hfinfo: write: No space left on device\n");
  full = open_stream("/dev/full", "w");
  err = temporary_stream();
  // Help text that cannot be written is a failure too, with only the write message on the error
  // stream.
  EXPECT_EQ(run_hfinfo({"--help"}, full.get(), err.get()), kStatusFailure);
  EXPECT_EQ(read_stream(err.get()), "hfinfo: write: No space left on device\n");
}
// Every option the help text explains is in the usage line.
TEST(Hfinfo, TheUsageLineListsEveryOption) {
  std::string help = run({"--help"}).out;
  std::string usage = run({"--nosuch"}).err;
  int options = 0;
  // Option lines of the help start with a newline, two spaces and "--"; skipping the first three
  // characters lands on the dashes.
  for (std::size_t at = help.find("\n  --"); at != std::string::npos;
       at = help.find("\n  --", at + 1)) {
    // The option's name ends at the next space or newline, so "\n  --quiet  ..." gives "--quiet",
    // which must appear as "[--quiet" in the usage line.
    std::size_t end = help.find_first_of(" \n", at + 3);
    std::string name = help.substr(at + 3, end - at - 3);
    EXPECT_NE(usage.find("[" + name), std::string::npos) << name;
    ++options;
  }
  // Counting guards against the loop finding nothing and passing vacuously.
  EXPECT_EQ(options, 8);
}

TEST(Hfinfo, VersionNamesTheProgramAndLicence) {
  RunResult result = run({"--version"});
  // rfind at position 0 returning 0 means the output starts with the program's name.
  EXPECT_EQ(result.out.rfind("hfinfo ", 0), 0u) << result.out;
  // The licence text appended after the version line names MIT.
  EXPECT_NE(result.out.find("MIT"), std::string::npos);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, kStatusSuccess);
}

}  // namespace
