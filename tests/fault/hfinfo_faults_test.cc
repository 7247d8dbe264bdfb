// hfinfo under every fault: the summary of a small .hf file, and its export
// to a 16-bit PNG (which prints the scaling on standard output). The .hf
// file is opened with open (FaultKind::open); GDAL reads its heights
// through its own file access, which the faults do not reach.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fault_walk.h"
#include "hfinfo.h"
#include "walk_inputs.h"

namespace {

// The example hill's shape on a 9 x 9 grid, as .hf bytes.
std::string hill_bytes() {
  std::string bytes = {9, 0, 0, 0};
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      float height = 8 * std::exp(-static_cast<float>((x - 4) * (x - 4) + (y - 4) * (y - 4)) / 6);
      char bits[4];
      std::memcpy(bits, &height, 4);  // the tests run on little-endian hosts
      bytes.append(bits, 4);
    }
  }
  return bytes;
}

struct Run {
  const char* name;
  bool export_png;  // else the summary
};

class HfinfoFaults : public testing::TestWithParam<Run> {};

TEST_P(HfinfoFaults, EndsSoundly) {
  ScratchDirectory scratch;
  std::string file = scratch.write("hill.hf", hill_bytes());
  ASSERT_NE(file, "");
  std::vector<std::string> args = {file};
  if (GetParam().export_png) args.insert(args.begin(), {"--export", scratch.path() + "/hill.png"});

  // GDAL reports some of its own failures itself, in its words.
  std::vector<FailureEnding> gdal_reports = {{1, "hfinfo: " + file + ": ", true}};
  if (GetParam().export_png) gdal_reports.push_back({1, "hfinfo: " + args[1] + ": ", true});
  FailureEndings endings{
      .allocation = gdal_reports,
      .open = gdal_reports,
      .read = {},
      .write = {{1, std::string("hfinfo: write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  endings.allocation.push_back({1, "hfinfo: out of memory\n"});
  endings.open.push_back({1, "hfinfo: " + file + ": " + std::strerror(ENOMEM) + "\n"});

  // The command line is made before the runs: its allocations are not hfinfo's.
  std::string program = "hfinfo";
  std::vector<char*> argv = {program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    return hfinfo_main(static_cast<int>(argv.size() - 1), argv.data(), out, err);
  };
  run_with_fault(run, FaultKind::allocation, 0);  // GDAL registers its drivers once
  WalkOptions options;
  options.seen = {.allocation = true, .open = true, .read = false, .write = true};
  expect_sound_under_every_fault("hfinfo " + std::string(GetParam().name), run, endings, options);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HfinfoFaults,
                         testing::Values(Run{"Summary", false}, Run{"ExportToSixteenBits", true}),
                         NamedByInput());

}  // namespace
