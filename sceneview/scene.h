// What the page shows, gathered from a scene: the view, lights and
// surfaces as values, the geometry as float arrays merged per surface, and
// every statement that is not drawn, with its reason and place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "space.h"

// A place in the input: an index into Scene::file_names and a line.
struct SourceRef {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
};

struct ViewSurface {
  Vec3 ambient, diffuse, specular;
  double specpow = 0, reflect = 0, transp = 0, index = 1, translu = 0;
  SourceRef where;
};

enum class LightKind { point, directional, extended, spot };

struct Light {
  LightKind kind = LightKind::point;
  Vec3 color{1, 1, 1};
  Vec3 position;      // point, extended, spot; directional: towards the light
  Vec3 target;        // spot only
  double angle = 30;  // spot only: half-angle of the cone, degrees
  SourceRef where;
};

struct Camera {
  Vec3 eye{0, -10, 0}, look{0, 0, 0}, up{0, 0, 1};
  double fov_h = 45, fov_v = 0;  // degrees; fov_v 0: not given
  double width = 0, height = 0;  // "screen"/"resolution"; 0: not given
  bool has_eye = false, has_look = false;
};

// Triangles of one surface in one group. `first_triangle[k]` is where run
// k begins; a run with `step` 1 holds one triangle per line from `line`
// on (a mesh written one triangle a line), with step 0 all its triangles
// come from `line`.
struct Batch {
  std::vector<float> positions;  // 9 floats a triangle
  std::vector<float> normals;    // the same length, or empty: flat triangles only
  bool has_normals = false;
  std::vector<std::uint32_t> runs;  // 4 numbers a run: first triangle, file, line, step
  std::uint64_t triangles() const { return positions.size() / 9; }
};

struct Instance {
  std::string name;
  Mat4 matrix;
  SourceRef where;
};

// A plane is drawn as a square as large as the finished scene, so it waits
// until the scene's extent is known.
struct PendingPlane {
  std::string surface;
  Vec3 point, normal;
  Mat4 matrix;
  SourceRef where;
};

// A checker texture drawn as one: cubes `size` across in the object's own
// numbers, alternating the surface's diffuse colour with that of `other`.
struct Checker {
  std::string other;
  double size = 0;  // 0: no checker
};

// Triangles are merged by surface, and by checker where one is drawn: the
// key is the surface's name, or the name, a unit separator and the checker.
inline std::string batch_key(const std::string& surface, const Checker& checker) {
  if (checker.size <= 0) return surface;
  char size[32];
  std::snprintf(size, sizeof size, "%.9g", checker.size);
  return surface + '\x1f' + checker.other + '\x1f' + size;
}

inline std::string surface_of_key(const std::string& key) {
  return key.substr(0, key.find('\x1f'));
}

inline Checker checker_of_key(const std::string& key) {
  std::size_t first = key.find('\x1f');
  if (first == std::string::npos) return {};
  std::size_t second = key.find('\x1f', first + 1);
  return {key.substr(first + 1, second - first - 1),
          std::strtod(key.c_str() + second + 1, nullptr)};
}

// The top level (group 0) or one definition.
struct Group {
  std::string name;
  SourceRef where;
  std::map<std::string, Batch> batches;  // by batch_key
  Checker checker;                       // the definition's own checker texture
  std::vector<Instance> instances;
  std::vector<PendingPlane> planes;
  std::vector<float> outline;        // line segments, 6 floats each
  std::vector<float> placements;     // 16 floats (world matrix) per placement
  std::vector<SourceRef> placed_by;  // the object statement of each placement
};

struct Note {
  SourceRef where;
  std::string text;
};

struct TextureUse {
  std::string text;  // "checker red", "wood", ...
  std::string on;    // "sphere of surface s", "object table", ...
  SourceRef where;
};

struct Atmosphere {
  bool fog = false;
  Vec3 color;
  double density = 0;
};

struct Scene {
  std::vector<std::string> file_names;
  Camera camera;
  Vec3 background;
  std::vector<Light> lights;
  Atmosphere atmosphere;
  std::map<std::string, ViewSurface> surfaces;
  std::vector<Group> groups{1};  // [0] the top level
  std::map<std::string, std::size_t> group_by_name;
  std::vector<Note> not_shown;
  std::vector<TextureUse> textures;
  std::map<std::string, std::uint64_t> primitive_counts;
  std::uint64_t surface_statements = 0, definitions = 0, instances = 0;
};
