// In-process tests of what the golden cases cannot reach: write failures,
// reading from memory, the world-space arithmetic, and scenes the library's
// validation would never hand over.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fatal.h"
#include "mesh_placement.h"
#include "meshimport.h"
#include "scene_writer.h"
#include "test_support.h"
#include "version.h"

namespace meshimport {
namespace {

// Runs the whole command line in process and captures the status, the output text and the error
// text.
RunResult run(const std::vector<std::string>& args) {
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_meshimport(args, out, err); });
}

// A small valid OBJ: one triangle whose three corners share the normal (0, 0, 1).
constexpr const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";

TEST(Meshimport, VersionNamesTheProgramAndTheLicence) {
  RunResult result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "meshimport " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT);
  EXPECT_EQ(result.err, "");
}

TEST(Meshimport, FailedWriteIsReportedWithStatusOne) {
  ScratchDirectory folder;
  std::string file = folder.write("t.obj", kTriangleObj);
  // /dev/full opens but fails every write with ENOSPC, so the scene text can never be written.
  StreamHandle full = open_stream("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  RunResult result = run_capturing(
      [&](std::FILE*, std::FILE* err) { return convert_file(file, Options{}, full.get(), err); });
  EXPECT_EQ(result.status, 1);
  // The report names the write rather than the file, and it is the only line on err.
  EXPECT_EQ(result.err, "meshimport: write: No space left on device\n");
}

// Help and version text that cannot be written are failed writes too.
TEST(Meshimport, HelpAndVersionOnAFullDeviceAreFailedWrites) {
  for (const char* option : {"--help", "--version"}) {
    StreamHandle full = open_stream("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    RunResult result = run_capturing(
        [&](std::FILE*, std::FILE* err) { return run_meshimport({option}, full.get(), err); });
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_EQ(result.err, "meshimport: write: No space left on device\n") << option;
  }
}

// Each format is written to a file named by its extension and also passed as bytes with that
// extension as the hint; both routes must give the same text, so reading into memory loses
// nothing.
TEST(Meshimport, MemoryAndFileGiveTheSameText) {
  ScratchDirectory folder;
  struct Case {
    const char* hint;
    std::string text;
  } cases[] = {
      {"obj", kTriangleObj},
      {"off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n"},
      {"stl",
       "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
       "vertex 0 1 0\nendloop\nendfacet\nendsolid s\n"},
      {"ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
       "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
  };
  for (const Case& c : cases) {
    std::string file = folder.write(std::string("m.") + c.hint, c.text);
    RunResult from_file = run({file});
    RunResult from_memory = run_capturing([&](std::FILE* out, std::FILE* err) {
      return convert_memory(c.text.data(), c.text.size(), c.hint, "m", Options{}, out, err);
    });
    EXPECT_EQ(from_file.status, 0) << c.hint << from_file.err;
    EXPECT_EQ(from_memory.status, 0) << c.hint << from_memory.err;
    // The first triangle starts at the origin on poly_surf0, so the file route did write polygons
    // and the equality below does not compare two empty outputs.
    EXPECT_NE(from_file.out.find("poly_surf0 0.000000 0.000000 0.000000"), std::string::npos);
    EXPECT_EQ(from_file.out, from_memory.out) << c.hint;
  }
}

// Surfaces are numbered by first use: red is used first and becomes poly_surf0, black becomes
// poly_surf1, and dark, whose Kd is 0 -0 0, matches black and shares poly_surf1, so only two
// surface lines appear, with no "-0" printed.
TEST(Meshimport, SurfacesAreNumberedByFirstUseAndMinusZeroIsZero) {
  ScratchDirectory folder;
  // Defined in the order dark, red, black; used red, black, dark, red.
  folder.write("m.mtl", "newmtl dark\nKd 0 -0 0\nnewmtl red\nKd 1 0 0\nnewmtl black\nKd 0 0 0\n");
  std::string file = folder.write(
      "m.obj",
      "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\nusemtl black\nf 1 2 3\n"
      "usemtl dark\nf 1 2 3\nusemtl red\nf 1 2 3\n");
  RunResult result = run({file});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find("triangle")),
            "surface poly_surf0 0 0 0  1.000000 0.000000 0.000000  0 0 0 0 0 0 0\n"
            "surface poly_surf1 0 0 0  0.000000 0.000000 0.000000  0 0 0 0 0 0 0\n");
  std::string names;
  for (std::size_t at = 0; (at = result.out.find("triangle ", at)) != std::string::npos; ++at)
    names += result.out.substr(at + 9, 11);
  EXPECT_EQ(names, "poly_surf0 poly_surf1 poly_surf1 poly_surf0 ");
}

TEST(Meshimport, ZeroNormalsAreDroppedAndFlippedZerosHaveNoSign) {
  ScratchDirectory folder;
  std::string file = folder.write("z.obj",
                                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nvn 0 0 1\n"
                                  "f 1//1 2//1 3//1\nf 1//2 2//2 3//2\n");
  // The first triangle's normal is zero, so its corners are written without normals; the second's
  // (0, 0, 1) flips to (0, 0, -1), while its flipped x and y zeros must print as 0.000000, not
  // -0.000000.
  RunResult result = run({"--flip-normals", file});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string text = result.out.substr(result.out.find("triangle"));
  EXPECT_EQ(text,
            "triangle poly_surf0 0.000000 0.000000 0.000000\n"
            "1.000000 0.000000 0.000000\n"
            "0.000000 1.000000 0.000000\n"
            "triangle poly_surf0 0.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
            "1.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
            "0.000000 1.000000 0.000000 0.000000 0.000000 -1.000000\n");
}

// A scene built by hand: a root moved by (0, 0, 10) with two children,
// the first mirrored in x and stretched by 4 in y, the second unmoved,
// both placing the same one-triangle mesh.
struct HandScene {
  aiScene scene;
  HandScene() {
    auto* mesh = new aiMesh();
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // One unit normal, one of length 2 and one zero, to check that lengths are kept and that a
    // zero normal is dropped.
    mesh->mNormals = new aiVector3D[3]{{0.6f, 0.8f, 0}, {0, 0, 2}, {0, 0, 0}};
    mesh->mNumFaces = 2;
    mesh->mFaces = new aiFace[2];
    // Both faces use corners 0, 1, 2, so a test can change one face and keep the other valid.
    for (aiFace& face : {std::ref(mesh->mFaces[0]), std::ref(mesh->mFaces[1])}) {
      face.mNumIndices = 3;
      face.mIndices = new unsigned[3]{0, 1, 2};
    }
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { mesh };
    scene.mRootNode = new aiNode("root");
    aiMatrix4x4::Translation(aiVector3D(0, 0, 10), scene.mRootNode->mTransformation);
    aiNode* mirrored = new aiNode("mirrored");
    aiMatrix4x4::Scaling(aiVector3D(-1, 4, 1), mirrored->mTransformation);
    aiNode* plain = new aiNode("plain");
    for (aiNode* child : {mirrored, plain}) {
      child->mParent = scene.mRootNode;
      child->mNumMeshes = 1;
      child->mMeshes = new unsigned[1]{0};
    }
    aiNode* children[] = {mirrored, plain};  // copied by addChildren
    scene.mRootNode->addChildren(2, children);
  }
};

TEST(Placement, NodeTransformsTakePointsAndNormalsToWorldSpace) {
  HandScene hand;
  std::vector<Placement> placements = place_meshes(hand.scene);
  // The root has no mesh of its own, and both children place the same mesh, so there are two
  // placements, the mirrored child first as children keep their order.
  ASSERT_EQ(placements.size(), 2u);
  const Placement& mirrored = placements[0];
  const Placement& plain = placements[1];
  EXPECT_FALSE(mirrored.identity);
  EXPECT_FALSE(plain.identity);
  // (1, 2, 3) scaled by (-1, 4, 1) gives (-1, 8, 3), and the root's move by (0, 0, 10) then gives
  // (-1, 8, 13).
  Vec3f p = world_point(mirrored, 1, 2, 3);
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, 8);
  EXPECT_EQ(p.z, 13);  // the child's transform first, then the parent's
  // The normal stays perpendicular to the stretched surface and keeps its
  // stored length: (0.6, 0.8, 0) -> (-0.6, 0.2, 0), scaled back to 1.
  Vec3f n = world_normal(mirrored, 0.6f, 0.8f, 0);
  double length = std::hypot(-0.6, 0.2);
  EXPECT_NEAR(n.x, -0.6 / length, 1e-6);
  EXPECT_NEAR(n.y, 0.2 / length, 1e-6);
  EXPECT_EQ(n.z, 0);
  // The normal matrix here is the cofactors diag(4, -1, -4) times the determinant's sign (-1),
  // i.e. diag(-4, 1, 4): (0, 0, 2) becomes (0, 0, 8), then it is scaled back by 2/8 to (0, 0, 2).
  Vec3f long_normal = world_normal(mirrored, 0, 0, 2);
  EXPECT_NEAR(long_normal.z, 2, 1e-6);
  // The plain child is only moved, so its placement is not the identity, yet its normal matrix is,
  // and 0.6 comes through exactly.
  Vec3f q = world_point(plain, 1, 2, 3);
  EXPECT_EQ(q.z, 13);
  EXPECT_EQ(world_normal(plain, 0.6f, 0.8f, 0).x, 0.6f);
}

TEST(SceneWriter, SceneIsCheckedBeforeAnythingIsWritten) {
  HandScene hand;
  // The mesh has three points, so index 3 is out of range, and the check must throw before any
  // text reaches the sink; output.used staying 0 shows nothing was buffered.
  hand.scene.mMeshes[0]->mFaces[1].mIndices[2] = 3;  // one past the last point
  StreamHandle out = temporary_stream();
  OutputSink output = make_output_sink(out.get());
  try {
    Losses losses;
    write_scene(hand.scene, Options{}, SceneSource{"hand", "", false, false}, output, losses);
    FAIL() << "no failure";
  } catch (const Fatal& failure) {
    EXPECT_EQ(failure.message, "meshimport: hand: a corner index outside its mesh\n");
  }
  EXPECT_EQ(output.used, 0u);
}

TEST(SceneWriter, LinesAndPointsAloneAreNoPolygons) {
  HandScene hand;
  // Face 0 becomes a point and face 1 a line, leaving no polygon in the scene, which write_scene
  // refuses with Fatal.
  for (unsigned f = 0; f < 2; ++f) hand.scene.mMeshes[0]->mFaces[f].mNumIndices = f + 1;
  StreamHandle out = temporary_stream();
  OutputSink output = make_output_sink(out.get());
  Losses losses;
  EXPECT_THROW(
      write_scene(hand.scene, Options{}, SceneSource{"hand", "", false, false}, output, losses),
      Fatal);
}

TEST(SceneWriter, TriangleWithAZeroNormalAfterTransformLosesItsNormals) {
  HandScene hand;
  StreamHandle out = temporary_stream();
  OutputSink output = make_output_sink(out.get());
  Losses losses;
  SceneCounts counts =
      write_scene(hand.scene, Options{}, SceneSource{"hand", "", false, false}, output, losses);
  flush_output(output);
  // Two faces in each of the two placements give four polygons.
  EXPECT_EQ(counts.polygons, 4);
  EXPECT_EQ(losses.lines_and_points, 0u);
  // Mirrored, the corners are (-1, 0, 10), (0, 4, 10) and (0, 0, 11), and they are written in
  // reverse order; find returning 0 shows this text opens the output.
  std::string text = read_stream(out.get());
  // The third stored normal is zero: no triangle of this mesh has normals.
  // The mirrored placement comes first, its corners the other way round.
  // A mesh without a material is white, on a surface that is defined.
  EXPECT_EQ(text.find("surface poly_surf0 0 0 0  1.000000 1.000000 1.000000  0 0 0 0 0 0 0\n"
                      "triangle poly_surf0 0.000000 0.000000 11.000000\n"
                      "0.000000 4.000000 10.000000\n-1.000000 0.000000 10.000000\n"),
            0u);
}

}  // namespace
}  // namespace meshimport
