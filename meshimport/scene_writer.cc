// The scene text: surface statements for the distinct diffuse colours, then
// one triangle or poly statement per face of three or more corners, in the
// forms facetor writes, with the same number writer.
#include "scene_writer.h"

#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "fatal.h"
#include "fixed_decimal_writer.h"
#include "mesh_placement.h"

namespace meshimport {
namespace {

using fixed_decimal::format_float;
using fixed_decimal::format_int;
using fixed_decimal::kMaxCornerText;
using fixed_decimal::kMaxFloatText;
using fixed_decimal::kMaxIntText;

constexpr std::int32_t kNoColour = -1;
constexpr std::int32_t kNotLookedUp = -2;

// A colour by the bits of its components; -0 counts as 0 since both are
// written alike.
struct ColourKey {
  std::uint32_t r, g, b;
  friend bool operator==(const ColourKey&, const ColourKey&) = default;
};

struct ColourKeyHash {
  std::size_t operator()(const ColourKey& k) const {
    std::uint64_t h = k.r * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + k.g * 0xC2B2AE3D27D4EB4Full;
    h ^= (h >> 31) + k.b * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

std::uint32_t bits_of(float value) {
  if (value == 0.0f) value = 0.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The distinct diffuse colours, numbered in order of first use.
struct Surfaces {
  std::vector<Vec3f> colours;
  std::unordered_map<ColourKey, std::int32_t, ColourKeyHash> numbers;
  std::vector<std::int32_t> of_material;  // surface number, kNoColour or kNotLookedUp
};

std::int32_t surface_number(Surfaces& surfaces, const Vec3f& colour) {
  ColourKey key{bits_of(colour.x), bits_of(colour.y), bits_of(colour.z)};
  auto [entry, added] =
      surfaces.numbers.try_emplace(key, static_cast<std::int32_t>(surfaces.colours.size()));
  if (added) surfaces.colours.push_back(colour);
  return entry->second;
}

// A face's colour from the mesh's first colour set: the mean of its corners.
Vec3f face_colour(const aiMesh& mesh, const aiFace& face) {
  double r = 0, g = 0, b = 0;
  for (unsigned k = 0; k < face.mNumIndices; ++k) {
    const aiColor4D& c = mesh.mColors[0][face.mIndices[k]];
    r += c.r;
    g += c.g;
    b += c.b;
  }
  double n = face.mNumIndices;
  return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)};
}

// The surface of a mesh without colour set: its material's diffuse colour,
// or none (the statements then name poly_surf, as facetor's do without a
// colour file).
std::int32_t material_surface(Surfaces& surfaces, const aiScene& scene, const aiMesh& mesh) {
  if (mesh.mMaterialIndex >= scene.mNumMaterials) return kNoColour;
  std::int32_t& number = surfaces.of_material[mesh.mMaterialIndex];
  if (number == kNotLookedUp) {
    aiColor3D diffuse;
    const aiMaterial* material = scene.mMaterials[mesh.mMaterialIndex];
    if (material != nullptr && material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS)
      number = surface_number(surfaces, Vec3f{diffuse.r, diffuse.g, diffuse.b});
    else
      number = kNoColour;
  }
  return number;
}

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw Fatal{"meshimport: " + name + ": " + reason + "\n", kStatusFailure};
}

// First pass: checks every corner index, counts the faces and numbers the
// colours in the order the polygons will be written.
SceneCounts check_and_number(const aiScene& scene, const std::vector<Placement>& placements,
                             Surfaces& surfaces, const std::string& name) {
  SceneCounts counts;
  for (const Placement& placement : placements) {
    const aiMesh& mesh = *placement.mesh;
    if (mesh.mNumFaces > 0 && (mesh.mFaces == nullptr || mesh.mVertices == nullptr))
      fail(name, "a mesh without its data");
    bool coloured = mesh.mColors[0] != nullptr;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices > 0 && face.mIndices == nullptr)
        fail(name, "a face without its corners");
      for (unsigned k = 0; k < face.mNumIndices; ++k)
        if (face.mIndices[k] >= mesh.mNumVertices) fail(name, "a corner index outside its mesh");
      if (face.mNumIndices < 3) {
        ++counts.skipped;
        continue;
      }
      ++counts.polygons;
      if (coloured)
        surface_number(surfaces, face_colour(mesh, face));
      else
        material_surface(surfaces, scene, mesh);
    }
  }
  return counts;
}

char* put_vector(char* out, const Vec3f& v) {
  out = format_float(out, v.x);
  *out++ = ' ';
  out = format_float(out, v.y);
  *out++ = ' ';
  return format_float(out, v.z);
}

void write_surfaces(OutputSink& output, const Surfaces& surfaces) {
  for (std::size_t i = 0; i < surfaces.colours.size(); ++i) {
    char* out = reserve(output, 64 + kMaxIntText + 3 * (kMaxFloatText + 1));
    std::memcpy(out, "surface poly_surf", 17);
    out = format_int(out + 17, static_cast<std::int64_t>(i));
    std::memcpy(out, " 0 0 0  ", 8);
    out = put_vector(out + 8, surfaces.colours[i]);
    std::memcpy(out, "  0 0 0 0 0 0 0\n", 16);
    commit(output, out + 16);
  }
}

void write_statement_start(OutputSink& output, unsigned corners, std::int32_t surface) {
  char* out = reserve(output, 32 + kMaxIntText);
  if (corners == 3) {
    std::memcpy(out, "triangle poly_surf", 18);
    out += 18;
  } else {
    std::memcpy(out, "poly poly_surf", 14);
    out += 14;
  }
  if (surface != kNoColour) out = format_int(out, surface);
  *out++ = ' ';
  commit(output, out);
}

void write_corner(OutputSink& output, const Vec3f& point, const Vec3f* normal) {
  char* out = reserve(output, kMaxCornerText);
  out = put_vector(out, point);
  if (normal != nullptr) {
    *out++ = ' ';
    out = put_vector(out, *normal);
  }
  *out++ = '\n';
  commit(output, out);
}

// A normal the renderer can use: finite and not zero. STL writers often
// store zeros; degenerate faces give the library's normal generation NaNs.
bool usable(const Vec3f& n) {
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) &&
         (n.x != 0 || n.y != 0 || n.z != 0);
}

struct FaceWriter {
  OutputSink& output;
  const Options& options;
  const Placement& placement;
  bool with_normals;
};

Vec3f corner_point(const FaceWriter& writer, unsigned index) {
  const aiVector3D& v = writer.placement.mesh->mVertices[index];
  return world_point(writer.placement, v.x, v.y, v.z);
}

// The face's corner order as written: file order, or reversed.
unsigned corner_index(const FaceWriter& writer, const aiFace& face, unsigned k) {
  return face.mIndices[writer.options.reverse ? face.mNumIndices - 1 - k : k];
}

// A triangle carries its normals only when all three are usable; otherwise
// it is written with points alone.
void write_triangle_with_normals(const FaceWriter& writer, const aiFace& face) {
  Vec3f normals[3];
  bool all_usable = true;
  for (unsigned k = 0; k < 3; ++k) {
    const aiVector3D& n = writer.placement.mesh->mNormals[corner_index(writer, face, k)];
    Vec3f w = world_normal(writer.placement, n.x, n.y, n.z);
    if (writer.options.flip_normals) w = Vec3f{-w.x, -w.y, -w.z};
    normals[k] = w;
    all_usable = all_usable && usable(w);
  }
  for (unsigned k = 0; k < 3; ++k)
    write_corner(writer.output, corner_point(writer, corner_index(writer, face, k)),
                 all_usable ? &normals[k] : nullptr);
}

// Faces read ahead of the one being written. Their corners name points and
// normals anywhere in the mesh; asking for those entries a few faces early
// lets the memory fetches overlap instead of each one stalling the writing.
// (Written out in the loop: g++ drops a call to a function that does
// nothing but prefetch, as it has no effect it must keep.)
constexpr unsigned kPrefetchDistance = 8;

std::int32_t known_surface(const Surfaces& surfaces, const Vec3f& colour) {
  return surfaces.numbers.at(ColourKey{bits_of(colour.x), bits_of(colour.y), bits_of(colour.z)});
}

void write_mesh(const FaceWriter& writer, const aiScene& scene, Surfaces& surfaces) {
  const aiMesh& mesh = *writer.placement.mesh;
  bool coloured = mesh.mColors[0] != nullptr;
  std::int32_t mesh_surface = coloured ? kNoColour : material_surface(surfaces, scene, mesh);
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    if (f + kPrefetchDistance < mesh.mNumFaces) {
      // Every index was checked in the first pass. An entry may
      // straddle two cache lines: both are asked for.
      const aiFace& ahead = mesh.mFaces[f + kPrefetchDistance];
      unsigned count = ahead.mNumIndices < 4 ? ahead.mNumIndices : 4;
      for (unsigned k = 0; k < count; ++k) {
        const char* point = reinterpret_cast<const char*>(&mesh.mVertices[ahead.mIndices[k]]);
        __builtin_prefetch(point);
        __builtin_prefetch(point + 11);
        if (writer.with_normals) {
          const char* normal = reinterpret_cast<const char*>(&mesh.mNormals[ahead.mIndices[k]]);
          __builtin_prefetch(normal);
          __builtin_prefetch(normal + 11);
        }
      }
    }
    const aiFace& face = mesh.mFaces[f];
    unsigned corners = face.mNumIndices;
    if (corners < 3) continue;
    std::int32_t surface =
        coloured ? known_surface(surfaces, face_colour(mesh, face)) : mesh_surface;
    write_statement_start(writer.output, corners, surface);
    if (corners == 3 && writer.with_normals) {
      write_triangle_with_normals(writer, face);
      continue;
    }
    // The older poly statement carries no normals.
    for (unsigned k = 0; k < corners; ++k)
      write_corner(writer.output, corner_point(writer, corner_index(writer, face, k)), nullptr);
  }
}

}  // namespace

SceneCounts write_scene(const aiScene& scene, const Options& options, const std::string& name,
                        OutputSink& output) {
  std::vector<Placement> placements = place_meshes(scene);
  Surfaces surfaces;
  surfaces.of_material.assign(scene.mNumMaterials, kNotLookedUp);
  SceneCounts counts = check_and_number(scene, placements, surfaces, name);
  if (counts.polygons == 0) fail(name, "no polygons");
  write_surfaces(output, surfaces);
  for (const Placement& placement : placements) {
    bool with_normals = placement.mesh->mNormals != nullptr && !options.no_normals;
    write_mesh(FaceWriter{output, options, placement, with_normals}, scene, surfaces);
  }
  return counts;
}

}  // namespace meshimport
