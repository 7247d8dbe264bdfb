// meshimport under every fault: one small file of each kind (OBJ with its
// materials, binary PLY with colours, binary STL, OFF, glTF), through the
// whole program, the child process it imports in included (the fault state
// and the streams are shared with it). The library reads the file itself,
// through its own I/O, out of reach here: the allocations, the program's
// open of the file and the output writes are walked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fault_walk.h"
#include "meshimport.h"
#include "walk_inputs.h"

namespace {

struct MeshFile {
  const char* name;
  const char* path;  // under the golden cases
};

class MeshimportFaults : public testing::TestWithParam<MeshFile> {};

TEST_P(MeshimportFaults, EndsSoundly) {
  std::string path = std::string(CASES_DIR) + "/" + GetParam().path;
  // The library reports some failures itself, in its words, and a crash
  // of the import is reported with its signal.
  FailureEnding library_report{1, "meshimport: " + path + ": ", true};
  FailureEndings endings{
      .allocation = {{1, "meshimport: out of memory\n"}, library_report},
      .open = {{1, "meshimport: " + path + ": " + std::strerror(ENOMEM) + "\n"}},
      .read = {},
      .write = {{1, std::string("meshimport: write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "meshimport";
    char* argv[] = {program, path.data(), nullptr};
    return meshimport::meshimport_main(2, argv, out, err);
  };
  expect_sound_under_every_fault(
      "meshimport " + std::string(GetParam().path), run, endings,
      {.seen = {.allocation = true, .open = false, .read = false, .write = true}});
}

INSTANTIATE_TEST_SUITE_P(Inputs, MeshimportFaults,
                         testing::Values(MeshFile{"Obj", "obj_two_materials/model.obj"},
                                         MeshFile{"PlyBinary", "ply_binary_face_colours/mesh.ply"},
                                         MeshFile{"StlBinary", "stl_binary/mesh.stl"},
                                         MeshFile{"Off", "off_single_file/mesh.off"},
                                         MeshFile{"Gltf", "gltf_nodes/mesh.gltf"}),
                         NamedByInput());

}  // namespace
