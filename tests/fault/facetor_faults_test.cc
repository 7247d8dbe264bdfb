// facetor under every fault: the octahedron example (a mesh with normals
// and colours) read in short pieces, and a generated mesh whose text fills
// several output blocks, in both corner orders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "facetor.h"
#include "fault_walk.h"
#include "walk_inputs.h"

namespace {

std::string reason(int error) { return std::strerror(error); }

// The endings of a run on base.geom, base.vnorm and base.ipcol.
FailureEndings endings_for(const std::string& base) {
  FailureEndings endings{
      .allocation = {{1, "facetor: out of memory\n"}},
      .open = {{3, "Cannot open geometry file " + base + ".geom\n"},
               {1, "facetor: " + base + ".vnorm: " + reason(ENOMEM) + "\n"},
               {1, "facetor: " + base + ".ipcol: " + reason(ENOMEM) + "\n"}},
      .read = {},
      .write = {{1, "facetor: write: " + reason(ENOSPC) + "\n"}},
  };
  for (const char* extension : {".geom", ".vnorm", ".ipcol"})
    endings.read.push_back({1, "facetor: " + base + extension + ": " + reason(EIO) + "\n"});
  return endings;
}

// A strip of 3000 triangles, each with its own colour index out of three:
// about 600 KB of scene text, so writes happen between output blocks.
// Returns the base name, or empty when the files cannot be written.
std::string write_strip(ScratchDirectory& directory) {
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
  if (directory.write("strip.geom", geometry).empty() ||
      directory.write("strip.vnorm", normals).empty() ||
      directory.write("strip.ipcol", colours).empty())
    return "";
  return directory.path() + "/strip";
}

struct Mesh {
  const char* name;
  std::function<std::string(ScratchDirectory&)> base;  // writes the files if need be
  bool reversed;
  std::size_t read_piece_limit;
};

std::string octahedron(ScratchDirectory&) { return EXAMPLES_DIR "/octahedron"; }

class FacetorFaults : public testing::TestWithParam<Mesh> {};

TEST_P(FacetorFaults, EndsSoundly) {
  const Mesh& mesh = GetParam();
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  std::string base = mesh.base(directory);
  ASSERT_NE(base, "");
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "facetor";
    char reverse[] = "reverse";
    char* argv[] = {program, base.data(), reverse, nullptr};
    return facetor::facetor_main(mesh.reversed ? 3 : 2, argv, out, err);
  };
  expect_sound_under_every_fault("facetor " + std::string(mesh.name), run, endings_for(base),
                                 {.read_piece_limit = mesh.read_piece_limit});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FacetorFaults,
    testing::Values(Mesh{"MeshWithNormalsAndColours", octahedron, false, 7},
                    Mesh{"MeshWithNormalsAndColoursReversed", octahedron, true, 7},
                    Mesh{"MeshFillingSeveralOutputBlocks", write_strip, false, 0},
                    Mesh{"MeshFillingSeveralOutputBlocksReversed", write_strip, true, 0}),
    NamedByInput());

}  // namespace
