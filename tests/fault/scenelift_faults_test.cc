// scenelift under every single fault: the room example (every statement
// family, comments, line markers, nested definitions) read in short
// pieces, and a generated scene whose text fills several output blocks and
// whose one definition outgrows its first capture area.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "driver.h"
#include "fault_walk.h"
#include "test_support.h"

namespace {

FailureEndings endings_for(const std::string& scene) {
  FailureEndings endings;
  endings[static_cast<std::size_t>(FaultKind::allocation)] = {
      {1, "scenelift: Out of memory.\n"},
      {1, "Out of memory allocating 262144 bytes.\n"},
      {255, "realloc failed!\n"}};
  endings[static_cast<std::size_t>(FaultKind::open)] = {{2, "Cannot open " + scene + "\n"}};
  endings[static_cast<std::size_t>(FaultKind::read)] = {{1, "read() in flex scanner failed\n"}};
  endings[static_cast<std::size_t>(FaultKind::write)] = {
      {1, std::string("scenelift: write: ") + std::strerror(ENOSPC) + "\n"}};
  return endings;
}

void expect_sound(std::string scene, std::size_t read_piece_limit) {
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "scenelift";
    char* argv[] = {program, scene.data(), nullptr};
    return scenelift_main(2, argv, stdin, out, err);
  };
  expect_sound_under_every_fault("scenelift", run, endings_for(scene), read_piece_limit);
}

TEST(Faults, SceneWithEveryStatementFamily) { expect_sound(EXAMPLES_DIR "/room.old", 7); }

// A definition of 16000 spheres (about 290 KB of text, more than the first
// capture area holds), then 6000 spheres at the top level: about 400 KB of
// output in all.
TEST(Faults, SceneFillingSeveralOutputBlocks) {
  std::string scene = "define cluster\n";
  for (int k = 0; k < 16000; ++k) scene += "sphere s 1 " + std::to_string(k) + " 0 0\n";
  scene += "defend\nobject cluster translate 1 2 3\n";
  for (int k = 0; k < 6000; ++k) scene += "sphere s 0.5 0 " + std::to_string(k) + " 1\n";
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  std::string path = directory.write("many.old", scene);
  ASSERT_NE(path, "");
  expect_sound(path, 0);
}

}  // namespace
