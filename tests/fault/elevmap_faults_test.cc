// elevmap under every single fault, on standard input: the hill example (a
// short height list) read in short pieces, and a generated list whose .hf
// data fills more than one output block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "elevmap.h"
#include "fault_walk.h"
#include "test_support.h"

namespace {

void expect_sound(const std::string& heights, std::size_t read_piece_limit) {
  FailureEndings endings;
  endings[static_cast<std::size_t>(FaultKind::allocation)] = {{1, "elevmap: out of memory\n"}};
  endings[static_cast<std::size_t>(FaultKind::read)] = {
      {1, std::string("elevmap: stdin: ") + std::strerror(EIO) + "\n"}};
  endings[static_cast<std::size_t>(FaultKind::write)] = {
      {1, std::string("write: ") + std::strerror(ENOSPC) + "\n"}};

  int input = ::open(heights.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    ::lseek(input, 0, SEEK_SET);  // every run reads the list from its start
    char program[] = "elevmap";
    char* argv[] = {program, nullptr};
    return elevmap_main(1, argv, input_from_fd(input), out, err);
  };
  expect_sound_under_every_fault("elevmap", run, endings, read_piece_limit);
  ::close(input);
}

TEST(Faults, ShortHeightList) { expect_sound(EXAMPLES_DIR "/hill.txt", 7); }

// 300000 heights: 1.2 MB of .hf data against a 1 MiB output block.
TEST(Faults, HeightListFillingTwoOutputBlocks) {
  std::string heights = "547\n";
  for (int k = 0; k < 300000; ++k) heights += std::to_string(k % 1000) + ".5\n";
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  std::string path = directory.write("heights.txt", heights);
  ASSERT_NE(path, "");
  expect_sound(path, 0);
}

}  // namespace
