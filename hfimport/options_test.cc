// The command line: every option's effect and every refusal, as a table.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hfimport {

namespace {

// Only a raster is named, so every other field keeps its default: band 1, bilinear resampling, and
// size 0, which leaves the grid size to the raster's own square size.
TEST(Options, DefaultsWithOnlyARaster) {
  Command command = parse_command_line({"dem.tif"});
  ASSERT_EQ(command.kind, CommandKind::import);
  const ImportOptions& o = command.options;
  EXPECT_EQ(o.raster, "dem.tif");
  EXPECT_EQ(o.band, 1);
  EXPECT_EQ(o.size, 0);
  EXPECT_EQ(o.resampling, Resampling::bilinear);
  EXPECT_FALSE(o.has_scale);  // the band's own scale and offset apply
  EXPECT_FALSE(o.has_offset);
  EXPECT_FALSE(o.has_nodata_fill);
  EXPECT_FALSE(o.flip);
  EXPECT_FALSE(o.quiet);
  EXPECT_FALSE(o.allow_network);
  EXPECT_FALSE(o.allow_outside_paths);
  EXPECT_EQ(o.cpu_seconds, kDefaultCpuSeconds);
}

TEST(Options, CpuLimitAndOutsidePaths) {
  // A limit of 0 is accepted as a value, unlike a negative one.
  Command command = parse_command_line({"--cpu-limit", "0", "--allow-outside-paths", "a.vrt"});
  ASSERT_EQ(command.kind, CommandKind::import);
  EXPECT_EQ(command.options.cpu_seconds, 0);
  EXPECT_TRUE(command.options.allow_outside_paths);
  // The --name=value form gives the same result as the value in the next argument.
  EXPECT_EQ(parse_command_line({"--cpu-limit=90", "a.vrt"}).options.cpu_seconds, 90);
  EXPECT_EQ(parse_command_line({"--cpu-limit", "-1", "a.vrt"}).kind, CommandKind::usage_error);
}

// Every option the help text explains is in the usage line.
TEST(Options, TheUsageLineListsEveryOption) {
  std::string help = kHelpText;
  std::string usage = kUsageLine;
  int options = 0;
  for (std::size_t at = help.find("\n  --"); at != std::string::npos;
       at = help.find("\n  --", at + 1)) {
    // at points at the newline, so at + 3 skips it and the two spaces to the first dash; the name
    // runs to the next space or line end, so a help line "  --band N" yields "--band".
    std::size_t end = help.find_first_of(" \n", at + 3);
    std::string name = help.substr(at + 3, end - at - 3);
    EXPECT_NE(usage.find("[" + name), std::string::npos) << name;
    ++options;
  }
  // Requiring at least 13 names means a help layout that the search no longer matches fails
  // instead of passing with no checks.
  EXPECT_GE(options, 13);
}

TEST(Options, EveryOptionInBothForms) {
  // The same options twice: once with values as separate arguments and the raster last, once in =
  // form with the raster first and the flags reordered; both must give identical results.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--band", "3", "--size", "513", "--resample", "cubic", "--scale",
                                 "0.5", "--offset", "-12", "--nodata-fill", "-1e3", "--flip",
                                 "--quiet", "--allow-network", "dem.tif"},
        std::vector<std::string>{"dem.tif", "--band=3", "--size=513", "--resample=cubic",
                                 "--scale=0.5", "--offset=-12", "--nodata-fill=-1e3", "--quiet",
                                 "--flip", "--allow-network"}}) {
    Command command = parse_command_line(args);
    ASSERT_EQ(command.kind, CommandKind::import) << command.problem;
    const ImportOptions& o = command.options;
    EXPECT_EQ(o.raster, "dem.tif");
    EXPECT_EQ(o.band, 3);
    EXPECT_EQ(o.size, 513);
    EXPECT_EQ(o.resampling, Resampling::cubic);
    EXPECT_TRUE(o.has_scale);
    EXPECT_EQ(o.scale, 0.5);
    EXPECT_TRUE(o.has_offset);
    // The value -12 follows --offset, so it is taken as the value even though it starts with a
    // dash.
    EXPECT_EQ(o.offset, -12);
    EXPECT_TRUE(o.has_nodata_fill);
    // Exponent notation is accepted: -1e3 reads as -1000.
    EXPECT_EQ(o.nodata_fill, -1000);
    EXPECT_TRUE(o.flip);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.allow_network);
  }
}

TEST(Options, ResamplingNames) {
  struct Row {
    const char* name;
    Resampling kind;
  };
  for (Row row : {Row{"nearest", Resampling::nearest}, Row{"bilinear", Resampling::bilinear},
                  Row{"cubic", Resampling::cubic}, Row{"average", Resampling::average}}) {
    // Names match exactly as written in lowercase; the refusals below show that "Bilinear" is
    // rejected.
    Command command = parse_command_line({"--resample", row.name, "a.png"});
    ASSERT_EQ(command.kind, CommandKind::import);
    EXPECT_EQ(command.options.resampling, row.kind) << row.name;
  }
}

TEST(Options, FileNamesThatLookLikeOptions) {
  // After "--" an argument that starts with dashes is a file name; a lone "-" is a name without
  // needing "--".
  EXPECT_EQ(parse_command_line({"--", "--odd.tif"}).options.raster, "--odd.tif");
  EXPECT_EQ(parse_command_line({"-"}).options.raster, "-");
}

TEST(Options, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(parse_command_line({"--help"}).kind, CommandKind::help);
  // --help wins even when two rasters are named, which on their own would be a usage error.
  EXPECT_EQ(parse_command_line({"a.tif", "--help", "b.tif"}).kind, CommandKind::help);
  EXPECT_EQ(parse_command_line({"--version"}).kind, CommandKind::version);
}

TEST(Options, Refusals) {
  struct Row {
    std::vector<std::string> args;
    const char* problem;
  };
  // Each row pairs arguments with the exact problem text expected: band must be positive and fit a
  // 32-bit int (2147483648 is one past the largest), size must be a whole number, and nan or a
  // value that overflows a double is refused.
  const Row rows[] = {
      {{}, "no raster named"},
      {{"--flip"}, "no raster named"},
      {{"a.tif", "b.tif"}, "more than one raster named: b.tif"},
      {{"-x", "a.tif"}, "unknown option -x"},
      {{"--band", "0", "a.tif"}, "bad value for --band: '0'"},
      {{"--band", "-1", "a.tif"}, "bad value for --band: '-1'"},
      {{"--band", "2147483648", "a.tif"}, "bad value for --band: '2147483648'"},
      {{"--size", "1.5", "a.tif"}, "bad value for --size: '1.5'"},
      {{"--size", "", "a.tif"}, "bad value for --size: ''"},
      {{"--scale", "nan", "a.tif"}, "bad value for --scale: 'nan'"},
      {{"--offset", "1e999", "a.tif"}, "bad value for --offset: '1e999'"},
      {{"--nodata-fill", "low", "a.tif"}, "bad value for --nodata-fill: 'low'"},
      // A height beyond single precision, though a finite double.
      {{"--nodata-fill", "1e300", "a.tif"}, "bad value for --nodata-fill: '1e300'"},
      {{"--nodata-fill=-3.5e38", "a.tif"}, "bad value for --nodata-fill: '-3.5e38'"},
      {{"--resample", "Bilinear", "a.tif"}, "bad value for --resample: 'Bilinear'"},
      {{"a.tif", "--band"}, "option --band needs a value"},
      {{"--quiet=1", "a.tif"}, "option --quiet takes no value"},
  };
  for (const Row& row : rows) {
    Command command = parse_command_line(row.args);
    // Streaming the expected problem names the failing row when the kind differs.
    EXPECT_EQ(command.kind, CommandKind::usage_error) << row.problem;
    EXPECT_EQ(command.problem, row.problem);
  }
}

}  // namespace

}  // namespace hfimport
