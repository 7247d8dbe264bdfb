// meshimport under every single fault: one small file of each kind (OBJ
// with its materials, binary PLY with colours, binary STL, OFF, glTF),
// through the whole program, the child process it imports in included
// (the fault state and the streams are shared with it). The library reads
// the file itself, through its own I/O, out of reach here: the allocations,
// the program's open of the file and the output writes are walked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fault_walk.h"
#include "meshimport.h"

namespace {

TEST(Faults, OneMeshOfEachKind) {
  for (const char* mesh :
       {"obj_two_materials/model.obj", "ply_binary_face_colours/mesh.ply", "stl_binary/mesh.stl",
        "off_single_file/mesh.off", "gltf_nodes/mesh.gltf"}) {
    std::string path = std::string(MESHIMPORT_CASES_DIR) + "/" + mesh;
    FailureEndings endings;
    // The library reports some failures itself, in its words, and a crash
    // of the import is reported with its signal.
    FailureEnding library_report{1, "meshimport: " + path + ": ", true};
    endings[static_cast<std::size_t>(FaultKind::allocation)] = {{1, "meshimport: out of memory\n"},
                                                                library_report};
    endings[static_cast<std::size_t>(FaultKind::open)] = {
        {1, "meshimport: " + path + ": " + std::strerror(ENOMEM) + "\n"}};
    endings[static_cast<std::size_t>(FaultKind::write)] = {
        {1, std::string("meshimport: write: ") + std::strerror(ENOSPC) + "\n"}};
    ProgramRun run = [&](std::FILE* out, std::FILE* err) {
      char program[] = "meshimport";
      char* argv[] = {program, path.data(), nullptr};
      return meshimport::meshimport_main(2, argv, out, err);
    };
    expect_sound_under_every_fault(std::string("meshimport ") + mesh, run, endings, 0,
                                   {FaultKind::allocation, FaultKind::write});
  }
}

}  // namespace
