// Where each mesh stands in the world: the node tree walked from the root,
// every node's transform applied after its parents'. A mesh named by two
// nodes is placed twice.
#pragma once

#include <vector>

struct aiMesh;
struct aiScene;

namespace meshimport {

struct Placement {
  const aiMesh* mesh = nullptr;
  unsigned mesh_index = 0;  // in the scene's mesh list
  bool identity = true;     // the transforms cancel out: data is used as stored
  bool mirrored = false;    // negative determinant: corners go in reverse order
  double point[3][4]{};     // world point = point * (x, y, z, 1)
  double normal[3][3]{};    // cofactors of point's 3x3, signed by its determinant
};

// Placements in the order the meshes are written: nodes depth first,
// parents before children, each node's meshes in its own order.
std::vector<Placement> place_meshes(const aiScene& scene);

struct Vec3f {
  float x, y, z;
};

// A stored point taken to world space.
Vec3f world_point(const Placement& placement, float x, float y, float z);

// A stored normal taken to world space, with its stored length kept (a unit
// normal stays unit).
Vec3f world_normal(const Placement& placement, float x, float y, float z);

}  // namespace meshimport
