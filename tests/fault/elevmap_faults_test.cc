// elevmap under every fault, on standard input: the hill example (a short
// height list) read in short pieces, and a generated list whose .hf data
// fills more than one output block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "elevmap.h"
#include "fault_walk.h"
#include "walk_inputs.h"

namespace {

// 300000 heights: 1.2 MB of .hf data against a 1 MiB output block.
std::string list_filling_two_blocks() {
  std::string heights = "547\n";
  for (int k = 0; k < 300000; ++k) heights += std::to_string(k % 1000) + ".5\n";
  return heights;
}

class ElevmapFaults : public testing::TestWithParam<WalkInput> {};

TEST_P(ElevmapFaults, EndsSoundly) {
  const WalkInput& list = GetParam();
  ScratchDirectory directory;
  std::string path = input_path(list, directory, "heights.txt");
  ASSERT_NE(path, "");
  FailureEndings endings{
      .allocation = {{1, "elevmap: out of memory\n"}},
      .open = {},
      .read = {{1, std::string("elevmap: stdin: ") + std::strerror(EIO) + "\n"}},
      .write = {{1, std::string("write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    ::lseek(input, 0, SEEK_SET);  // every run reads the list from its start
    char program[] = "elevmap";
    char* argv[] = {program, nullptr};
    return elevmap_main(1, argv, input_from_fd(input), out, err);
  };
  expect_sound_under_every_fault("elevmap " + std::string(list.name), run, endings,
                                 {.read_piece_limit = list.read_piece_limit});
  ::close(input);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ElevmapFaults,
    testing::Values(WalkInput{"ShortHeightList", EXAMPLES_DIR "/hill.txt", {}, 7},
                    WalkInput{"HeightListFillingTwoOutputBlocks", nullptr,
                              list_filling_two_blocks}),
    NamedByInput());

}  // namespace
