// The command line: every option's effect and every refusal, as a table.
#include "options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace meshimport {
namespace {

// With only a file, every flag stays off, format is empty and memory_limit is 0, the header's
// value for the quarter-of-memory default, since parse_command_line never calls
// default_memory_limit.
TEST(Options, DefaultsWithOnlyAFile) {
  CommandLine line = parse_command_line({"mesh.obj"});
  ASSERT_EQ(line.kind, CommandKind::convert);
  const Options& o = line.options;
  EXPECT_EQ(line.file, "mesh.obj");
  EXPECT_FALSE(o.reverse || o.flip_normals || o.no_normals || o.smooth_normals || o.triangulate ||
               o.quiet || o.no_textures);
  EXPECT_EQ(o.format, "");
  EXPECT_EQ(o.memory_limit, 0u);
  EXPECT_EQ(o.max_surfaces, 256);
}

TEST(Options, EveryOptionInBothForms) {
  // Both lists hold the same settings. One gives each value as the next argument with the file
  // last; the other uses "=" forms, puts the file first and lists the flags in reverse order.
  // "--format=.ply" checks that the dot is dropped, and "2g" checks the lower-case unit.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--reverse", "--flip-normals", "--no-normals", "--smooth-normals",
                                 "--triangulate", "--quiet", "--no-textures", "--max-surfaces",
                                 "64", "--format", "ply", "--memory-limit", "2G", "-"},
        std::vector<std::string>{"-", "--max-surfaces=64", "--format=.ply", "--memory-limit=2g",
                                 "--no-textures", "--quiet", "--triangulate", "--smooth-normals",
                                 "--no-normals", "--flip-normals", "--reverse"}}) {
    CommandLine line = parse_command_line(args);
    ASSERT_EQ(line.kind, CommandKind::convert) << line.problem;
    const Options& o = line.options;
    EXPECT_EQ(line.file, "-");
    EXPECT_TRUE(o.reverse && o.flip_normals && o.no_normals && o.smooth_normals && o.triangulate &&
                o.quiet && o.no_textures);
    EXPECT_EQ(o.max_surfaces, 64);
    EXPECT_EQ(o.format, "ply");
    // 2G is 2 << 30, that is 2147483648 bytes.
    EXPECT_EQ(o.memory_limit, std::uint64_t{2} << 30);
  }
}

TEST(Options, MemorySizes) {
  struct Row {
    const char* text;
    std::uint64_t bytes;
  };
  // "1.5G" is 1.5 × 2^30 = 1610612736, which is 3 << 29.
  for (Row row : {Row{"1", 1}, Row{"4096", 4096}, Row{"64K", 64 << 10}, Row{"512M", 512u << 20},
                  Row{"1.5G", std::uint64_t{3} << 29}, Row{"1T", std::uint64_t{1} << 40},
                  Row{"none", kNoMemoryLimit}}) {
    std::uint64_t bytes = 0;
    EXPECT_TRUE(parse_memory_size(row.text, bytes)) << row.text;
    EXPECT_EQ(bytes, row.bytes) << row.text;
  }
  // "0.1" floors to 0, and "9000000T" and "1e30" reach past 2^63. "-1G", "nan", "inf", "G" and
  // "Never" fail the leading-digit check.
  for (const char* text :
       {"", "0", "0.1", "-1G", "G", "2GB", "2 G", "1e30", "9000000T", "nan", "inf", "Never"}) {
    // Starting at 7 shows that a refusal leaves the output untouched.
    std::uint64_t bytes = 7;
    EXPECT_FALSE(parse_memory_size(text, bytes)) << text;
    EXPECT_EQ(bytes, 7u) << text;
  }
}

TEST(Options, WhatAModelNamesAndHowLargeItsImagesMayBe) {
  CommandLine defaults = parse_command_line({"m.obj"});
  EXPECT_FALSE(defaults.options.allow_outside_paths);
  EXPECT_EQ(defaults.options.max_texture_pixels, std::uint64_t{64} << 20);
  CommandLine line =
      parse_command_line({"--allow-outside-paths", "--max-texture-pixels=16M", "m.obj"});
  ASSERT_EQ(line.kind, CommandKind::convert) << line.problem;
  EXPECT_TRUE(line.options.allow_outside_paths);
  EXPECT_EQ(line.options.max_texture_pixels, std::uint64_t{16} << 20);
  // "none" lifts the pixel limit to UINT64_MAX, and a bare number is taken as a count of pixels
  // with no unit.
  EXPECT_EQ(
      parse_command_line({"--max-texture-pixels", "none", "m.obj"}).options.max_texture_pixels,
      UINT64_MAX);
  EXPECT_EQ(
      parse_command_line({"--max-texture-pixels", "1000", "m.obj"}).options.max_texture_pixels,
      1000u);
}

// Every option the help text describes stands in the usage line too.
TEST(Options, UsageLineListsEveryOption) {
  std::string help = kHelpText, usage = kUsageText;
  // Each option line of the help starts with a newline, two spaces and "--". at + 3 skips the
  // newline and spaces, and the name runs to the next space or newline, so "--max-texture-pixels"
  // is read whole though its description goes on the next line.
  for (std::size_t at = help.find("\n  --"); at != std::string::npos;
       at = help.find("\n  --", at + 1)) {
    std::size_t end = help.find_first_of(" \n", at + 3);
    std::string option = help.substr(at + 3, end - at - 3);
    EXPECT_NE(usage.find("[" + option), std::string::npos) << option;
  }
}

// Depends on sysconf reporting physical memory on the machine running the test, and on a quarter
// of it exceeding 1 MiB.
TEST(Options, DefaultMemoryLimitIsAShareOfThePhysicalMemory) {
  std::uint64_t limit = default_memory_limit();
  EXPECT_GT(limit, std::uint64_t{1} << 20);
  EXPECT_NE(limit, kNoMemoryLimit);
}

TEST(Options, FileNamesThatLookLikeOptions) {
  // After "--", an argument starting with dashes is a file; "-" is a file with or without "--".
  EXPECT_EQ(parse_command_line({"--", "--odd.obj"}).file, "--odd.obj");
  EXPECT_EQ(parse_command_line({"-"}).file, "-");
  EXPECT_EQ(parse_command_line({"--", "-"}).file, "-");
}

TEST(Options, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(parse_command_line({"--help"}).kind, CommandKind::help);
  // Help wins even beside two files, which alone would be a usage error, and it wins over version
  // whatever the order.
  EXPECT_EQ(parse_command_line({"a.obj", "--help", "b.obj"}).kind, CommandKind::help);
  EXPECT_EQ(parse_command_line({"--version", "--help"}).kind, CommandKind::help);
  EXPECT_EQ(parse_command_line({"--version"}).kind, CommandKind::version);
  // An unknown option is refused even beside them.
  EXPECT_EQ(parse_command_line({"--help", "--odd"}).kind, CommandKind::usage_error);
}

TEST(Options, Refusals) {
  struct Row {
    std::vector<std::string> args;
    const char* problem;  // empty: the usage line alone
  };
  // An empty problem stands for the cases the usage line covers: no file, two files, an unknown
  // option, or a value given to a flag.
  const Row rows[] = {
      {{}, ""},
      {{"--quiet"}, ""},
      {{"a.obj", "b.obj"}, ""},
      {{"-x", "a.obj"}, ""},
      {{"--quiet=1", "a.obj"}, ""},
      {{"--max-surfaces", "0", "a.obj"}, "bad value for --max-surfaces: '0'"},
      {{"--max-surfaces", "1.5", "a.obj"}, "bad value for --max-surfaces: '1.5'"},
      {{"--max-surfaces", "99999999999", "a.obj"}, "bad value for --max-surfaces: '99999999999'"},
      {{"--format", "", "-"}, "bad value for --format: ''"},
      {{"--format", "o/bj", "-"}, "bad value for --format: 'o/bj'"},
      {{"--memory-limit", "lots", "a.obj"}, "bad value for --memory-limit: 'lots'"},
      {{"a.obj", "--format"}, "option --format needs a value"},
      {{"a.obj", "--memory-limit"}, "option --memory-limit needs a value"},
      {{"--max-texture-pixels", "0", "a.obj"}, "bad value for --max-texture-pixels: '0'"},
      {{"--max-texture-pixels", "many", "a.obj"}, "bad value for --max-texture-pixels: 'many'"},
      {{"a.obj", "--max-texture-pixels"}, "option --max-texture-pixels needs a value"},
      {{"--allow-outside-paths=yes", "a.obj"}, ""},
  };
  for (const Row& row : rows) {
    CommandLine line = parse_command_line(row.args);
    EXPECT_EQ(line.kind, CommandKind::usage_error) << row.problem;
    EXPECT_EQ(line.problem, row.problem);
  }
}

}  // namespace
}  // namespace meshimport
