#include "mesh_placement.h"

#include <assimp/scene.h>

#include <cmath>

namespace meshimport {
namespace {

// Row-major 3x4 affine matrix in double, so that a chain of node transforms
// loses nothing before the single rounding to float.
struct Affine {
  double m[3][4];
};

Affine identity_affine() { return Affine{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

Affine affine_of(const aiMatrix4x4& t) {
  return Affine{{{t.a1, t.a2, t.a3, t.a4}, {t.b1, t.b2, t.b3, t.b4}, {t.c1, t.c2, t.c3, t.c4}}};
}

// parent * local: the local transform is applied first.
Affine compose(const Affine& parent, const Affine& local) {
  Affine out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = c == 3 ? parent.m[r][3] : 0.0;
      for (int k = 0; k < 3; ++k) sum += parent.m[r][k] * local.m[k][c];
      out.m[r][c] = sum;
    }
  }
  return out;
}

bool is_identity(const Affine& a) {
  const Affine one = identity_affine();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != one.m[r][c]) return false;
  return true;
}

Placement make_placement(const aiMesh* mesh, unsigned mesh_index, const Affine& world) {
  Placement placement;
  placement.mesh = mesh;
  placement.mesh_index = mesh_index;
  placement.identity = is_identity(world);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) placement.point[r][c] = world.m[r][c];
  // Normals go with the inverse transpose, which is the cofactor matrix over
  // the determinant; the length is set afterwards, so only its sign counts.
  const double(*m)[4] = world.m;
  double cof[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    }
  }
  double determinant = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
  // A mirror turns the winding: the corners are written the other way round
  // so that it agrees with the normals again.
  placement.mirrored = determinant < 0;
  double sign = determinant < 0 ? -1.0 : 1.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) placement.normal[r][c] = sign * cof[r][c];
  return placement;
}

}  // namespace

std::vector<Placement> place_meshes(const aiScene& scene) {
  std::vector<Placement> placements;
  if (scene.mRootNode == nullptr) return placements;
  struct Pending {
    const aiNode* node;
    Affine parent;
  };
  // An explicit stack: a file may nest nodes deeper than the call stack.
  std::vector<Pending> stack{{scene.mRootNode, identity_affine()}};
  while (!stack.empty()) {
    Pending pending = stack.back();
    stack.pop_back();
    const aiNode& node = *pending.node;
    Affine world = compose(pending.parent, affine_of(node.mTransformation));
    for (unsigned k = 0; k < node.mNumMeshes; ++k) {
      unsigned index = node.mMeshes[k];
      if (index < scene.mNumMeshes && scene.mMeshes[index] != nullptr)
        placements.push_back(make_placement(scene.mMeshes[index], index, world));
    }
    for (unsigned k = node.mNumChildren; k-- > 0;)
      if (node.mChildren[k] != nullptr) stack.push_back({node.mChildren[k], world});
  }
  return placements;
}

Vec3f world_point(const Placement& placement, float x, float y, float z) {
  if (placement.identity) return {x, y, z};
  const double(*m)[4] = placement.point;
  return {static_cast<float>(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]),
          static_cast<float>(m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]),
          static_cast<float>(m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3])};
}

Vec3f world_normal(const Placement& placement, float x, float y, float z) {
  if (placement.identity) return {x, y, z};
  const double(*m)[3] = placement.normal;
  double nx = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  double ny = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  double nz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
  double stored = std::sqrt(double{x} * x + double{y} * y + double{z} * z);
  double turned = std::sqrt(nx * nx + ny * ny + nz * nz);
  double scale = turned > 0 ? stored / turned : 0.0;
  return {static_cast<float>(nx * scale), static_cast<float>(ny * scale),
          static_cast<float>(nz * scale)};
}

}  // namespace meshimport
