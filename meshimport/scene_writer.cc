// The scene text: surface statements for the colours, then one triangle or
// poly statement per face of three or more corners, in the forms facetor
// writes, with the same number writer.
#include "scene_writer.h"

#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "face_colours.h"
#include "fatal.h"
#include "fixed_decimal_writer.h"
#include "mesh_placement.h"
#include "surfaces.h"

namespace meshimport {
namespace {

using fixed_decimal::format_float;
using fixed_decimal::format_int;
using fixed_decimal::kMaxCornerText;
using fixed_decimal::kMaxFloatText;
using fixed_decimal::kMaxIntText;

constexpr std::int32_t kNoColour = -1;

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw Fatal{"meshimport: " + name + ": " + reason + "\n", kStatusFailure};
}

// What the library's later steps and the writer cannot use, in one mesh
// and in one face of it.
void check_mesh_arrays(const aiMesh& mesh, const std::string& name) {
  if (mesh.mNumFaces > 0 && (mesh.mFaces == nullptr || mesh.mVertices == nullptr))
    fail(name, "a mesh without its data");
}

void check_face(const aiFace& face, unsigned vertex_count, const std::string& name) {
  // The library's own steps (triangulation) stop the process on a face of
  // no corners at all.
  if (face.mNumIndices == 0) fail(name, "a face of no corners");
  if (face.mIndices == nullptr) fail(name, "a face without its corners");
  for (unsigned k = 0; k < face.mNumIndices; ++k)
    if (face.mIndices[k] >= vertex_count) fail(name, "a corner index outside its mesh");
}

// One placed mesh: how its faces are coloured and which of them are left out.
struct PlacedMesh {
  const Placement* placement;
  const MeshColours* colours = nullptr;
  std::int32_t material_colour = kNoColour;  // colour number for kMaterial
  std::vector<unsigned> dropped;             // face indices, ascending
  std::vector<Vec3f> image_colours;          // kImage: each face's colour
};

bool finite(const Vec3f& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Faces read ahead of the one being written. Their corners name points and
// normals anywhere in the mesh; asking for those entries a few faces early
// lets the memory fetches overlap instead of each one stalling the writing.
// (Written out in the loop: g++ drops a call to a function that does
// nothing but prefetch, as it has no effect it must keep.)
constexpr unsigned kPrefetchDistance = 8;

enum class FaceShape { kPolygon, kDegenerate, kNonFinite };

// Judged on the world points as they will be written. The face's normal is
// the sum of the cross products of a fan from its first corner: zero means
// no area, and then there is no normal either.
template <typename Point>
FaceShape face_shape(const aiFace& face, Point point) {
  Vec3f first = point(face.mIndices[0]);
  if (!finite(first)) return FaceShape::kNonFinite;
  double nx = 0, ny = 0, nz = 0;
  double ax = 0, ay = 0, az = 0;  // previous corner less the first
  for (unsigned k = 1; k < face.mNumIndices; ++k) {
    Vec3f p = point(face.mIndices[k]);
    if (!finite(p)) return FaceShape::kNonFinite;
    double bx = double{p.x} - first.x, by = double{p.y} - first.y, bz = double{p.z} - first.z;
    nx += ay * bz - az * by;
    ny += az * bx - ax * bz;
    nz += ax * by - ay * bx;
    ax = bx;
    ay = by;
    az = bz;
  }
  return nx == 0 && ny == 0 && nz == 0 ? FaceShape::kDegenerate : FaceShape::kPolygon;
}

// Points used as stored need no transform: the common case, kept cheap.
FaceShape face_shape(const Placement& placement, const aiFace& face) {
  const aiVector3D* v = placement.mesh->mVertices;
  if (placement.identity)
    return face_shape(face, [v](unsigned i) { return Vec3f{v[i].x, v[i].y, v[i].z}; });
  return face_shape(face,
                    [&](unsigned i) { return world_point(placement, v[i].x, v[i].y, v[i].z); });
}

// First pass: checks every corner index, sorts out the faces that cannot be
// written and numbers the colours in the order the polygons will be written.
void check_and_number(std::vector<PlacedMesh>& placed, ColourContext& context, ColourTable& table,
                      const std::string& name, SceneCounts& counts, Losses& losses) {
  for (PlacedMesh& entry : placed) {
    const aiMesh& mesh = *entry.placement->mesh;
    check_mesh_arrays(mesh, name);
    MeshColours& colours = mesh_colours(context, entry.placement->mesh_index);
    ready_image(context, colours);
    entry.colours = &colours;
    if (colours.source == ColourSource::kMaterial)
      entry.material_colour = add_colour(table, colours.colour);
    bool per_face =
        colours.source == ColourSource::kCorners || colours.source == ColourSource::kImage;
    if (colours.source == ColourSource::kImage) entry.image_colours.resize(mesh.mNumFaces);
    std::uint64_t material_faces = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      // As in the writing pass: the points of faces ahead are asked for
      // early. Their indices are not checked yet; a prefetch of any address
      // is harmless.
      if (f + kPrefetchDistance < mesh.mNumFaces) {
        const aiFace& ahead = mesh.mFaces[f + kPrefetchDistance];
        if (ahead.mIndices != nullptr && ahead.mNumIndices >= 3 && mesh.mNumVertices > 0) {
          for (unsigned k = 0; k < 3; ++k)
            __builtin_prefetch(&mesh.mVertices[ahead.mIndices[k] % mesh.mNumVertices]);
        }
      }
      const aiFace& face = mesh.mFaces[f];
      check_face(face, mesh.mNumVertices, name);
      if (face.mNumIndices < 3) {
        ++losses.lines_and_points;
        continue;
      }
      FaceShape shape = face_shape(*entry.placement, face);
      if (shape != FaceShape::kPolygon) {
        ++(shape == FaceShape::kDegenerate ? losses.degenerate_faces : losses.non_finite_faces);
        entry.dropped.push_back(f);
        continue;
      }
      ++counts.polygons;
      if (per_face) {
        int clamped = 0;
        Vec3f colour = face_colour(colours, mesh, face, clamped);
        losses.clamped_colours += static_cast<std::size_t>(clamped);
        add_colour(table, colour);
        if (colours.source == ColourSource::kImage) entry.image_colours[f] = colour;
      } else {
        ++material_faces;
      }
    }
    // Its faces are coloured: the image is freed when no other placement
    // still needs it.
    if (colours.source == ColourSource::kImage) done_with(*colours.image_source);
    // The material's colour was counted once above; its faces weigh the rest.
    if (entry.material_colour != kNoColour && material_faces > 0)
      table.faces[static_cast<std::size_t>(entry.material_colour)] += material_faces - 1;
  }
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

// What writing one placed mesh needs to hand.
struct MeshWriteContext {
  OutputSink& output;
  const Options& options;
  const Placement& placement;
  bool with_normals;
  bool reversed;  // --reverse, or a mirroring placement, but not both
};

Vec3f corner_point(const MeshWriteContext& context, unsigned index) {
  const aiVector3D& v = context.placement.mesh->mVertices[index];
  return world_point(context.placement, v.x, v.y, v.z);
}

// The face's corner order as written: file order, or reversed.
unsigned corner_index(const MeshWriteContext& context, const aiFace& face, unsigned k) {
  return face.mIndices[context.reversed ? face.mNumIndices - 1 - k : k];
}

// A triangle carries its normals only when all three are usable; otherwise
// it is written with points alone.
void write_triangle_with_normals(const MeshWriteContext& context, const aiFace& face) {
  Vec3f normals[3];
  bool all_usable = true;
  for (unsigned k = 0; k < 3; ++k) {
    const aiVector3D& n = context.placement.mesh->mNormals[corner_index(context, face, k)];
    Vec3f w = world_normal(context.placement, n.x, n.y, n.z);
    if (context.options.flip_normals) w = Vec3f{-w.x, -w.y, -w.z};
    normals[k] = w;
    all_usable = all_usable && usable(w);
  }
  for (unsigned k = 0; k < 3; ++k)
    write_corner(context.output, corner_point(context, corner_index(context, face, k)),
                 all_usable ? &normals[k] : nullptr);
}

void write_mesh(const MeshWriteContext& context, const PlacedMesh& placed, const ColourTable& table,
                const Surfaces& surfaces) {
  const aiMesh& mesh = *context.placement.mesh;
  const MeshColours& colours = *placed.colours;
  std::int32_t mesh_surface =
      placed.material_colour == kNoColour
          ? kNoColour
          : surfaces.of_colour[static_cast<std::size_t>(placed.material_colour)];
  auto next_dropped = placed.dropped.begin();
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
        if (context.with_normals) {
          const char* normal = reinterpret_cast<const char*>(&mesh.mNormals[ahead.mIndices[k]]);
          __builtin_prefetch(normal);
          __builtin_prefetch(normal + 11);
        }
      }
    }
    const aiFace& face = mesh.mFaces[f];
    unsigned corners = face.mNumIndices;
    if (corners < 3) continue;
    if (next_dropped != placed.dropped.end() && *next_dropped == f) {
      ++next_dropped;
      continue;
    }
    std::int32_t surface = mesh_surface;
    if (colours.source == ColourSource::kImage) {
      surface = surfaces.of_colour[static_cast<std::size_t>(
          number_of_colour(table, placed.image_colours[f]))];
    } else if (colours.source == ColourSource::kCorners) {
      int clamped = 0;
      surface = surfaces.of_colour[static_cast<std::size_t>(
          number_of_colour(table, face_colour(colours, mesh, face, clamped)))];
    }
    write_statement_start(context.output, corners, surface);
    if (corners == 3 && context.with_normals) {
      write_triangle_with_normals(context, face);
      continue;
    }
    // The older poly statement carries no normals.
    for (unsigned k = 0; k < corners; ++k)
      write_corner(context.output, corner_point(context, corner_index(context, face, k)), nullptr);
  }
}

}  // namespace

void check_meshes(const aiScene& scene, const std::string& name) {
  if (scene.mNumMeshes > 0 && scene.mMeshes == nullptr) fail(name, "a scene without its meshes");
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr) continue;  // named by no node that is written
    check_mesh_arrays(*mesh, name);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
      check_face(mesh->mFaces[f], mesh->mNumVertices, name);
  }
}

SceneCounts write_scene(const aiScene& scene, const Options& options, const SceneSource& source,
                        OutputSink& output, Losses& losses) {
  std::vector<Placement> placements = place_meshes(scene);
  std::vector<PlacedMesh> placed;
  placed.reserve(placements.size());
  for (const Placement& placement : placements)
    placed.push_back(PlacedMesh{&placement, nullptr, kNoColour, {}, {}});
  SideFiles side = side_files_of(source.name, options.allow_outside_paths);
  if (!source.folder.empty()) side.folder = source.folder;
  ColourContext context =
      make_colour_context(scene, !options.no_textures, source.off_format || source.obj_format, side,
                          options.max_texture_pixels);
  // How many placed meshes each image colours, so that it is freed after
  // the last (the images are decoded when first needed).
  for (const PlacedMesh& entry : placed) {
    MeshColours& colours = mesh_colours(context, entry.placement->mesh_index);
    if (colours.source == ColourSource::kImage) ++colours.image_source->uses_left;
  }
  ColourTable table;
  SceneCounts counts;
  check_and_number(placed, context, table, source.name, counts, losses);
  add_colour_losses(context, losses);
  if (source.unread_face_colours) losses.unread_face_colours += counts.polygons;
  if (counts.polygons == 0) fail(source.name, "no polygons");
  Surfaces surfaces =
      number_surfaces(table, options.max_surfaces < 1 ? 1 : std::size_t(options.max_surfaces));
  write_surfaces(output, surfaces);
  for (const PlacedMesh& entry : placed) {
    const Placement& placement = *entry.placement;
    bool with_normals = placement.mesh->mNormals != nullptr && !options.no_normals;
    bool reversed = options.reverse != placement.mirrored;
    write_mesh(MeshWriteContext{output, options, placement, with_normals, reversed}, entry, table,
               surfaces);
  }
  return counts;
}

}  // namespace meshimport
