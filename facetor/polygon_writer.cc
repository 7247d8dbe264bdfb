// Writing the scene text: the surface statements for the colours, then one
// triangle or poly statement per polygon. Small polygons are read a few
// ahead of the one being written, so that the table entries their corners
// name are already being fetched while earlier polygons are formatted; the
// indices are scattered, and waiting for each entry in turn costs more than
// the formatting does.
#include <cstring>
#include <string>

#include "failure.h"
#include "mesh_conversion.h"
#include "facetor.h"
#include "fixed_decimal_writer.h"

namespace facetor {
namespace {

using fixed_decimal::format_float;
using fixed_decimal::format_int;
using fixed_decimal::max_float_text;
using fixed_decimal::max_int_text;

// Room for one corner text: six numbers, their blanks and the line end.
constexpr std::size_t max_corner_text = 6 * (max_float_text + 1) + 1;

// Corners read ahead of writing in file order, in a polygon too large for
// the ring of polygons below.
constexpr int corners_per_batch = 8;

// Polygons of at most this many corners go through the ring; larger ones
// are read and written directly once the ring is empty.
constexpr std::int32_t max_ring_corners = 4;

// Polygons held between being read and being written.
constexpr int ring_size = 4;

// A polygon whose corner count and indices have been read in full.
struct PendingPolygon {
  std::int32_t polygon;
  std::int32_t corner_count;
  CornerIndices corners[max_ring_corners];
};

// Polygons read but not yet written, oldest first.
struct PolygonRing {
  PendingPolygon slots[ring_size];
  int first = 0;
  int size = 0;
};

char* put_vector(char* out, const Vec3& v) {
  out = format_float(out, v.x);
  *out++ = ' ';
  out = format_float(out, v.y);
  *out++ = ' ';
  return format_float(out, v.z);
}

void write_corner(MeshConversion& mesh, const CornerIndices& corner) {
  char* out = reserve(mesh.output, max_corner_text);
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
  CornerIndices corner{need_index(mesh.geometry, vertex_item,
                                  static_cast<std::int32_t>(mesh.vertices.size())),
                       0};
  if (mesh.have_normals) {
    Item normal_item{"polygon", std::int64_t{polygon} + 1, "normal index"};
    corner.normal = need_index(*mesh.normal_file, normal_item,
                               static_cast<std::int32_t>(mesh.normals.size()));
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
  char* out = reserve(mesh.output, 16 + max_int_text);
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
      throw Failure{status_not_a_triangle, std::to_string(corner_count) + "-sided poly!\n"};
  } else if (corner_count < 1) {
    fail_input(mesh.geometry, count_item, std::to_string(corner_count) + " is below 1");
  }
  return corner_count;
}

void write_polygon_start(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count) {
  put_text(mesh.output, corner_count == 3 ? "triangle " : "poly ");
  write_surface_name(mesh, polygon);
}

void write_pending(MeshConversion& mesh, const PendingPolygon& pending) {
  write_polygon_start(mesh, pending.polygon, pending.corner_count);
  if (mesh.reverse_order) {
    for (std::int32_t k = pending.corner_count; k-- > 0;) write_corner(mesh, pending.corners[k]);
  } else {
    for (std::int32_t k = 0; k < pending.corner_count; ++k) write_corner(mesh, pending.corners[k]);
  }
}

void write_oldest(MeshConversion& mesh, PolygonRing& ring) {
  write_pending(mesh, ring.slots[ring.first]);
  ring.first = (ring.first + 1) % ring_size;
  --ring.size;
}

void write_all(MeshConversion& mesh, PolygonRing& ring) {
  while (ring.size > 0) write_oldest(mesh, ring);
}

// Reads the polygon into the ring's free slot. When its reading fails, the
// output becomes what writing each polygon as soon as it was read gives:
// every earlier polygon, then this one's start and, in file order, the
// corners read in full before the failure.
void read_into_ring(MeshConversion& mesh, PolygonRing& ring, std::int32_t polygon,
                    std::int32_t corner_count) {
  PendingPolygon& slot = ring.slots[(ring.first + ring.size) % ring_size];
  slot.polygon = polygon;
  slot.corner_count = corner_count;
  std::int32_t k = 0;
  try {
    for (; k < corner_count; ++k) slot.corners[k] = read_corner(mesh, polygon);
  } catch (...) {
    write_all(mesh, ring);
    write_polygon_start(mesh, polygon, corner_count);
    if (!mesh.reverse_order)
      for (std::int32_t done = 0; done < k; ++done) write_corner(mesh, slot.corners[done]);
    throw;
  }
  ++ring.size;
}

}  // namespace

void write_surfaces(MeshConversion& mesh) {
  for (std::size_t i = 0; i < mesh.colours.size(); ++i) {
    const Vec3& colour = mesh.colours[i];
    char* out = reserve(mesh.output, 64 + max_int_text + 3 * (max_float_text + 1));
    std::memcpy(out, "surface poly_surf", 17);
    out = format_int(out + 17, static_cast<std::int64_t>(i));
    std::memcpy(out, " 0 0 0  ", 8);
    out = put_vector(out + 8, colour);
    std::memcpy(out, "  0 0 0 0 0 0 0\n", 16);
    commit(mesh.output, out + 16);
  }
}

void write_vertices(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count) {
  if (!mesh.reverse_order) {
    // Corners go out in file order, a few at a time: reading a handful of
    // indices before writing lets their table entries be fetched together.
    CornerIndices batch[corners_per_batch];
    for (std::int32_t done = 0; done < corner_count;) {
      int batch_size = 0;
      try {
        while (batch_size < corners_per_batch && done + batch_size < corner_count)
          batch[batch_size++] = read_corner(mesh, polygon);
      } catch (const Failure&) {
        // Every corner read in full before the failure is still written.
        for (int k = 0; k < batch_size; ++k) write_corner(mesh, batch[k]);
        throw;
      }
      for (int k = 0; k < batch_size; ++k) write_corner(mesh, batch[k]);
      done += batch_size;
    }
    return;
  }
  // All indices are read in file order before the last corner is written
  // first; an explicit list instead of one call level per corner.
  mesh.reversed_corners.clear();
  for (std::int32_t k = 0; k < corner_count; ++k)
    mesh.reversed_corners.push_back(read_corner(mesh, polygon));
  for (auto corner = mesh.reversed_corners.rbegin(); corner != mesh.reversed_corners.rend();
       ++corner)
    write_corner(mesh, *corner);
}

void write_polygons(MeshConversion& mesh) {
  if (mesh.polygon_count < 0)
    fail_input(*mesh.polygon_count_source, Item{"polygon count"},
               std::to_string(mesh.polygon_count) + " is negative");
  PolygonRing ring;
  for (std::int32_t p = 0; p < mesh.polygon_count; ++p) {
    std::int32_t corner_count = 0;
    try {
      corner_count = read_corner_count(mesh, p);
    } catch (...) {
      write_all(mesh, ring);
      throw;
    }
    if (corner_count > max_ring_corners) {
      write_all(mesh, ring);
      write_polygon_start(mesh, p, corner_count);
      write_vertices(mesh, p, corner_count);
      continue;
    }
    read_into_ring(mesh, ring, p, corner_count);
    if (ring.size == ring_size) write_oldest(mesh, ring);
  }
  write_all(mesh, ring);
}

}  // namespace facetor
