// facetor under every single fault: the octahedron example (a mesh with
// normals and colours) read in short pieces, and a generated mesh whose
// text fills several output blocks, in both corner orders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "facetor.h"
#include "fault_walk.h"
#include "test_support.h"

namespace {

std::string reason(int error) { return std::strerror(error); }

// The endings of a run on base.geom, base.vnorm and base.ipcol.
FailureEndings endings_for(const std::string& base) {
  FailureEndings endings;
  endings[static_cast<std::size_t>(FaultKind::allocation)] = {{1, "facetor: out of memory\n"}};
  endings[static_cast<std::size_t>(FaultKind::open)] = {
      {3, "Cannot open geometry file " + base + ".geom\n"},
      {1, "facetor: " + base + ".vnorm: " + reason(ENOMEM) + "\n"},
      {1, "facetor: " + base + ".ipcol: " + reason(ENOMEM) + "\n"}};
  for (const char* extension : {".geom", ".vnorm", ".ipcol"})
    endings[static_cast<std::size_t>(FaultKind::read)].push_back(
        {1, "facetor: " + base + extension + ": " + reason(EIO) + "\n"});
  endings[static_cast<std::size_t>(FaultKind::write)] = {
      {1, "facetor: write: " + reason(ENOSPC) + "\n"}};
  return endings;
}

void expect_sound_in_both_orders(std::string base, std::size_t read_piece_limit) {
  for (bool reversed : {false, true}) {
    ProgramRun run = [&](std::FILE* out, std::FILE* err) {
      char program[] = "facetor";
      char reverse[] = "reverse";
      char* argv[] = {program, base.data(), reverse, nullptr};
      return facetor::facetor_main(reversed ? 3 : 2, argv, out, err);
    };
    expect_sound_under_every_fault(reversed ? "facetor (reversed)" : "facetor", run,
                                   endings_for(base), read_piece_limit);
  }
}

TEST(Faults, MeshWithNormalsAndColours) {
  expect_sound_in_both_orders(EXAMPLES_DIR "/octahedron", 7);
}

// A strip of 3000 triangles, each with its own colour index out of three:
// about 600 KB of scene text, so writes happen between output blocks.
TEST(Faults, MeshFillingSeveralOutputBlocks) {
  constexpr int kTriangles = 3000;
  constexpr int kPoints = kTriangles + 2;
  std::string geometry = std::to_string(kPoints) + " " + std::to_string(kTriangles) + " 0\n";
  std::string normals = std::to_string(kPoints) + " " + std::to_string(kTriangles) + " 0\n";
  for (int p = 0; p < kPoints; ++p) {
    geometry += std::to_string(p / 2) + " " + std::to_string(p % 2) + " 0.5\n";
    normals += "0 0." + std::to_string(p % 10) + " 1\n";
  }
  std::string colours = "3 " + std::to_string(kTriangles) + "\n1 0 0\n0 1 0\n0 0 1\n";
  for (int t = 0; t < kTriangles; ++t) {
    std::string corners =
        std::to_string(t + 1) + " " + std::to_string(t + 2) + " " + std::to_string(t + 3) + "\n";
    geometry += "3 " + corners;
    normals += "3 " + corners;
    colours += std::to_string(t % 3 + 1) + "\n";
  }
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  ASSERT_NE(directory.write("strip.geom", geometry), "");
  ASSERT_NE(directory.write("strip.vnorm", normals), "");
  ASSERT_NE(directory.write("strip.ipcol", colours), "");
  expect_sound_in_both_orders(directory.path() + "/strip", 0);
}

}  // namespace
