// scenelift under every fault: the room example (every statement family,
// comments, line markers, nested definitions) read in short pieces, and a
// generated scene whose text fills several output blocks and whose one
// definition outgrows its first capture area.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "driver.h"
#include "fault_walk.h"
#include "walk_inputs.h"

namespace {

// A definition of 16000 spheres (about 290 KB of text, more than the first
// capture area holds), then 6000 spheres at the top level: about 400 KB of
// output in all.
std::string scene_filling_several_blocks() {
  std::string scene = "define cluster\n";
  for (int k = 0; k < 16000; ++k) scene += "sphere s 1 " + std::to_string(k) + " 0 0\n";
  scene += "defend\nobject cluster translate 1 2 3\n";
  for (int k = 0; k < 6000; ++k) scene += "sphere s 0.5 0 " + std::to_string(k) + " 1\n";
  return scene;
}

class SceneliftFaults : public testing::TestWithParam<WalkInput> {};

TEST_P(SceneliftFaults, EndsSoundly) {
  const WalkInput& input = GetParam();
  ScratchDirectory directory;
  std::string scene = input_path(input, directory, "many.old");
  ASSERT_NE(scene, "");
  FailureEndings endings{
      .allocation = {{1, "scenelift: Out of memory.\n"},
                     {1, "Out of memory allocating 262144 bytes.\n"},
                     {255, "realloc failed!\n"}},
      .open = {{2, "Cannot open " + scene + "\n"}},
      .read = {{1, "read() in flex scanner failed\n"}},
      .write = {{1, std::string("scenelift: write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "scenelift";
    char* argv[] = {program, scene.data(), nullptr};
    return scenelift_main(2, argv, stdin, out, err);
  };
  expect_sound_under_every_fault("scenelift " + std::string(input.name), run, endings,
                                 {.read_piece_limit = input.read_piece_limit});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SceneliftFaults,
    testing::Values(WalkInput{"SceneWithEveryStatementFamily", EXAMPLES_DIR "/room.old", {}, 7},
                    WalkInput{"SceneFillingSeveralOutputBlocks", nullptr,
                              scene_filling_several_blocks}),
    NamedByInput());

}  // namespace
