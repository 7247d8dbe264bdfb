// Writing the scene text: the surface statements for the colours, then one
// triangle or poly statement per polygon, read and written one at a time.
#include <cstring>
#include <string>

#include "failure.h"
#include "mesh_conversion.h"
#include "facetor.h"
#include "number_writer.h"

namespace facetor {
namespace {

// Room for one corner text: six numbers, their blanks and the line end.
constexpr std::size_t max_corner_text = 6 * (max_float_text + 1) + 1;

// Corners read ahead of writing in file order.
constexpr int corners_per_batch = 8;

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
    __builtin_prefetch(&mesh.normals[static_cast<std::size_t>(corner.normal)]);
  }
  __builtin_prefetch(&mesh.vertices[static_cast<std::size_t>(corner.vertex)]);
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
  for (std::int32_t p = 0; p < mesh.polygon_count; ++p) {
    Item count_item{"polygon", std::int64_t{p} + 1, "corner count"};
    std::int32_t corner_count = need_int(mesh.geometry, count_item);
    if (mesh.have_normals) {
      // The normal file's count decides; the geometry file's is not used.
      corner_count = need_int(*mesh.normal_file, count_item);
      if (corner_count != 3) throw Failure{status_not_a_triangle, std::to_string(corner_count) + "-sided poly!\n"};
    } else if (corner_count < 1) {
      fail_input(mesh.geometry, count_item, std::to_string(corner_count) + " is below 1");
    }
    put_text(mesh.output, corner_count == 3 ? "triangle " : "poly ");
    write_surface_name(mesh, p);
    write_vertices(mesh, p, corner_count);
  }
}

}  // namespace facetor
