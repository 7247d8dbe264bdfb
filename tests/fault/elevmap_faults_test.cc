// elevmap under every fault, on standard input: the hill example (a short
// height list) read in short pieces, and a generated list whose .hf data
// fills more than one output block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "elevmap.h"
#include "fault_walk.h"
#include "test_support.h"

namespace {

struct HeightList {
  const char* name;
  // The list's text, or empty to read the file at `path`.
  std::function<std::string()> text;
  const char* path;
  std::size_t read_piece_limit;
};

// 300000 heights: 1.2 MB of .hf data against a 1 MiB output block.
std::string list_filling_two_blocks() {
  std::string heights = "547\n";
  for (int k = 0; k < 300000; ++k) heights += std::to_string(k % 1000) + ".5\n";
  return heights;
}

class ElevmapFaults : public testing::TestWithParam<HeightList> {};

TEST_P(ElevmapFaults, EndsSoundly) {
  const HeightList& list = GetParam();
  ScratchDirectory directory;
  std::string path = list.path != nullptr ? list.path : "";
  if (list.text) {
    ASSERT_TRUE(directory.ok());
    path = directory.write("heights.txt", list.text());
    ASSERT_NE(path, "");
  }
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
    testing::Values(HeightList{"ShortHeightList", {}, EXAMPLES_DIR "/hill.txt", 7},
                    HeightList{"HeightListFillingTwoOutputBlocks", list_filling_two_blocks, nullptr,
                               0}),
    [](const testing::TestParamInfo<HeightList>& info) { return std::string(info.param.name); });

}  // namespace
