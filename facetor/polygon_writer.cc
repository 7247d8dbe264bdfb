// Writing the scene text: the surface statements for the colours, then one
// triangle or poly statement per polygon. Every polygon is read in full
// before its text is written. Small polygons are read a few ahead of the
// one being written, so that the table entries their corners name are
// already being fetched while earlier polygons are formatted; the indices
// are scattered, and waiting for each entry in turn costs more than the
// formatting does.
#include <cstring>
#include <string>

#include "facetor.h"
#include "fatal.h"
#include "fixed_decimal_writer.h"
#include "mesh_conversion.h"

namespace facetor {
namespace {

using fixed_decimal::format_float;
using fixed_decimal::format_int;
using fixed_decimal::kMaxCornerText;
using fixed_decimal::kMaxFloatText;
using fixed_decimal::kMaxIntText;

char* put_vector(char* out, const Vec3& v) {
  out = format_float(out, v.x);
  *out++ = ' ';
  out = format_float(out, v.y);
  *out++ = ' ';
  return format_float(out, v.z);
}

void write_corner(MeshConversion& mesh, const CornerIndices& corner) {
  char* out = reserve(mesh.output, kMaxCornerText);
  out = put_vector(out, mesh.vertices[static_cast<std::size_t>(corner.vertex)]);
  if (mesh.have_normals) {
    Vec3 normal = mesh.normals[static_cast<std::size_t>(corner.normal)];
    // The default mode turns every normal around; reversed mode keeps them.
    if (!mesh.reverse_order) normal = Vec3{-normal.x, -normal.y, -normal.z};
    *out++ = ' ';
    out = put_vector(out, normal);
  }
  *out++ = '\n';
  commit(mesh.output, out);
}

// An entry may straddle two cache lines: both are asked for.
void prefetch_entry(const Vec3& entry) {
  __builtin_prefetch(&entry.x);
  __builtin_prefetch(&entry.z);
}

// Reads the next corner's indices: the vertex index from the geometry file,
// then, with normals, the normal index from the normal file.
CornerIndices read_corner(MeshConversion& mesh, std::int32_t polygon) {
  Item vertex_item{"polygon", std::int64_t{polygon} + 1, "vertex index"};
  CornerIndices corner{
      need_index(mesh.geometry, vertex_item, static_cast<std::int32_t>(mesh.vertices.size())), 0};
  if (mesh.have_normals) {
    Item normal_item{"polygon", std::int64_t{polygon} + 1, "normal index"};
    corner.normal =
        need_index(*mesh.normal_file, normal_item, static_cast<std::int32_t>(mesh.normals.size()));
    prefetch_entry(mesh.normals[static_cast<std::size_t>(corner.normal)]);
  }
  prefetch_entry(mesh.vertices[static_cast<std::size_t>(corner.vertex)]);
  return corner;
}

void write_surface_name(MeshConversion& mesh, std::int32_t polygon) {
  if (!mesh.have_colors) {
    put_text(mesh.output, "poly_surf ");
    return;
  }
  char* out = reserve(mesh.output, 16 + kMaxIntText);
  std::memcpy(out, "poly_surf", 9);
  out = format_int(out + 9, mesh.polygon_colours[static_cast<std::size_t>(polygon)]);
  *out++ = ' ';
  commit(mesh.output, out);
}

// The corner count of the next polygon: the normal file's when there is
// one (it must be 3), the geometry file's otherwise (at least 1).
std::int32_t read_corner_count(MeshConversion& mesh, std::int32_t polygon) {
  Item count_item{"polygon", std::int64_t{polygon} + 1, "corner count"};
  std::int32_t corner_count = need_int(mesh.geometry, count_item);
  if (mesh.have_normals) {
    // The normal file's count decides; the geometry file's is not used.
    corner_count = need_int(*mesh.normal_file, count_item);
    if (corner_count != 3)
      throw Fatal{std::to_string(corner_count) + "-sided poly!\n", kStatusNotATriangle};
  } else if (corner_count < 1) {
    fail_input(mesh.geometry, count_item, std::to_string(corner_count) + " is below 1");
  }
  return corner_count;
}

void write_polygon_start(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count) {
  put_text(mesh.output, corner_count == 3 ? "triangle " : "poly ");
  write_surface_name(mesh, polygon);
}

void write_oldest(MeshConversion& mesh) {
  PolygonRing& ring = mesh.pending;
  const PendingPolygon& oldest = ring.slots[ring.first];
  write_polygon_start(mesh, oldest.polygon, oldest.corner_count);
  write_vertices(mesh, oldest.corners, oldest.corner_count);
  ring.first = (ring.first + 1) % kRingSize;
  --ring.size;
}

// Reads a small polygon into the ring's free slot; it counts as held back
// only once every index has been read. The slot stays the free one even
// when the ring is emptied while the polygon is being read.
void read_into_ring(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count) {
  PolygonRing& ring = mesh.pending;
  PendingPolygon& slot = ring.slots[(ring.first + ring.size) % kRingSize];
  slot.polygon = polygon;
  slot.corner_count = corner_count;
  for (std::int32_t k = 0; k < corner_count; ++k) slot.corners[k] = read_corner(mesh, polygon);
  ++ring.size;
  if (ring.size == kRingSize) write_oldest(mesh);
}

// A polygon too large for the ring: all its indices are read into a list
// that is reused, then it is written.
void read_and_write_large(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count) {
  write_pending_polygons(mesh);
  mesh.corners.clear();
  for (std::int32_t k = 0; k < corner_count; ++k)
    mesh.corners.push_back(read_corner(mesh, polygon));
  write_polygon_start(mesh, polygon, corner_count);
  write_vertices(mesh, mesh.corners.data(), corner_count);
}

}  // namespace

void write_surfaces(MeshConversion& mesh) {
  for (std::size_t i = 0; i < mesh.colours.size(); ++i) {
    const Vec3& colour = mesh.colours[i];
    char* out = reserve(mesh.output, 64 + kMaxIntText + 3 * (kMaxFloatText + 1));
    std::memcpy(out, "surface poly_surf", 17);
    out = format_int(out + 17, static_cast<std::int64_t>(i));
    std::memcpy(out, " 0 0 0  ", 8);
    out = put_vector(out + 8, colour);
    std::memcpy(out, "  0 0 0 0 0 0 0\n", 16);
    commit(mesh.output, out + 16);
  }
}

void write_vertices(MeshConversion& mesh, const CornerIndices* corners, std::int32_t corner_count) {
  if (mesh.reverse_order) {
    for (std::int32_t k = corner_count; k-- > 0;) write_corner(mesh, corners[k]);
  } else {
    for (std::int32_t k = 0; k < corner_count; ++k) write_corner(mesh, corners[k]);
  }
}

void write_pending_polygons(MeshConversion& mesh) {
  while (mesh.pending.size > 0) write_oldest(mesh);
}

void write_polygons(MeshConversion& mesh) {
  if (mesh.polygon_count < 0)
    fail_input(*mesh.polygon_count_source, Item{"polygon count"},
               std::to_string(mesh.polygon_count) + " is negative");
  for (std::int32_t p = 0; p < mesh.polygon_count; ++p) {
    std::int32_t corner_count = read_corner_count(mesh, p);
    if (corner_count > kMaxRingCorners) {
      read_and_write_large(mesh, p, corner_count);
    } else {
      read_into_ring(mesh, p, corner_count);
    }
  }
  write_pending_polygons(mesh);
}

}  // namespace facetor
