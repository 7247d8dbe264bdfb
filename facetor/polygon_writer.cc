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

// One corner line: the point and, with normals, the normal as given.
template <bool kNormals>
char* put_corner_line(char* out, const Vec3& point, const Vec3& normal) {
  out = put_vector(out, point);
  if constexpr (kNormals) {
    *out++ = ' ';
    out = put_vector(out, normal);
  }
  *out++ = '\n';
  return out;
}

// The corner lines of one polygon at out, which has room for all of them.
// The mode is fixed for a run, so each of the four forms is its own loop.
template <bool kNormals, bool kReversed>
char* put_corners(char* out, const MeshConversion& mesh, const CornerIndices* corners,
                  std::int32_t corner_count) {
  for (std::int32_t k = 0; k < corner_count; ++k) {
    const CornerIndices& corner = corners[kReversed ? corner_count - 1 - k : k];
    const Vec3& point = mesh.vertices[static_cast<std::size_t>(corner.vertex)];
    if constexpr (kNormals) {
      Vec3 normal = mesh.normals[static_cast<std::size_t>(corner.normal)];
      if constexpr (!kReversed) normal = Vec3{-normal.x, -normal.y, -normal.z};
      out = put_corner_line<true>(out, point, normal);
    } else {
      out = put_corner_line<false>(out, point, point);
    }
  }
  return out;
}

char* put_corners(char* out, const MeshConversion& mesh, const CornerIndices* corners,
                  std::int32_t corner_count) {
  if (mesh.have_normals) {
    return mesh.reverse_order ? put_corners<true, true>(out, mesh, corners, corner_count)
                              : put_corners<true, false>(out, mesh, corners, corner_count);
  }
  return mesh.reverse_order ? put_corners<false, true>(out, mesh, corners, corner_count)
                            : put_corners<false, false>(out, mesh, corners, corner_count);
}

// Longest statement start: "triangle poly_surf" or "poly poly_surf", the
// colour number and a blank.
constexpr std::size_t kMaxStartText = 32 + kMaxIntText;

char* put_polygon_start(char* out, bool have_colors, std::int32_t colour,
                        std::int32_t corner_count) {
  if (corner_count == 3) {
    std::memcpy(out, "triangle ", 9);
    out += 9;
  } else {
    std::memcpy(out, "poly ", 5);
    out += 5;
  }
  std::memcpy(out, "poly_surf ", 10);
  if (!have_colors) return out + 10;
  out = format_int(out + 9, colour);
  *out++ = ' ';
  return out;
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

std::int32_t colour_of(const MeshConversion& mesh, std::int32_t polygon) {
  return mesh.have_colors ? mesh.polygon_colours[static_cast<std::size_t>(polygon)] : 0;
}

// A polygon with few enough corners goes into the block at once, the rest
// corner by corner.
void write_polygon(MeshConversion& mesh, std::int32_t polygon, const CornerIndices* corners,
                   std::int32_t corner_count) {
  std::int32_t colour = colour_of(mesh, polygon);
  if (corner_count <= kMaxRingCorners) {
    char* out = reserve(mesh.output, kMaxStartText + kMaxRingCorners * kMaxCornerText);
    out = put_polygon_start(out, mesh.have_colors, colour, corner_count);
    commit(mesh.output, put_corners(out, mesh, corners, corner_count));
    return;
  }
  commit(mesh.output, put_polygon_start(reserve(mesh.output, kMaxStartText), mesh.have_colors,
                                        colour, corner_count));
  write_vertices(mesh, corners, corner_count);
}

}  // namespace

void write_vertices(MeshConversion& mesh, const CornerIndices* corners, std::int32_t corner_count) {
  for (std::int32_t k = 0; k < corner_count; ++k) {
    std::int32_t at = mesh.reverse_order ? corner_count - 1 - k : k;
    commit(mesh.output, put_corners(reserve(mesh.output, kMaxCornerText), mesh, corners + at, 1));
  }
}

namespace {

void write_oldest(MeshConversion& mesh) {
  PolygonRing& ring = mesh.pending;
  const PendingPolygon& oldest = ring.slots[ring.first];
  write_polygon(mesh, oldest.polygon, oldest.corners, oldest.corner_count);
  ring.first = (ring.first + 1) % kRingSize;
  --ring.size;
}

// Bytes that must be buffered to read a usual polygon line at once: five
// numbers of at most eight bytes each, and the word read after the last.
constexpr std::size_t kUsualLineBytes = 48;

// Reads a usual polygon line of the given file into the slot, all of it or
// nothing: numbers of the usual form (scan_usual_int) with every index in
// range. Returns where the line's numbers end, or nullptr.
const char* scan_usual_line(const NumberReader& reader, std::int32_t corner_count,
                            std::int32_t table_size, std::int32_t CornerIndices::*index,
                            PendingPolygon& slot) {
  if (reader.end - reader.begin < kUsualLineBytes) return nullptr;
  const char* p = reader.buffer.data() + reader.begin;
  std::int32_t count = 0;
  if (!scan_usual_int(p, count) || count != corner_count) return nullptr;
  for (std::int32_t k = 0; k < corner_count; ++k) {
    std::int32_t value = 0;
    if (!scan_usual_int(p, value) || value < 1 || value > table_size) return nullptr;
    slot.corners[k].*index = value - 1;
  }
  return p;
}

// A usual small polygon read at once from both files into the ring's free
// slot: what the reads one number at a time give when nothing is wrong.
// Anything unusual or wrong leaves both files untouched, for the reads one
// number at a time, which report the first fault in their order.
bool read_usual_polygon(MeshConversion& mesh, std::int32_t polygon) {
  PolygonRing& ring = mesh.pending;
  PendingPolygon& slot = ring.slots[(ring.first + ring.size) % kRingSize];
  NumberReader& geometry = mesh.geometry.reader;
  if (geometry.end - geometry.begin < kUsualLineBytes) return false;
  // The geometry file's count is read first: it decides without normals.
  const char* peek = geometry.buffer.data() + geometry.begin;
  std::int32_t corner_count = 0;
  if (!scan_usual_int(peek, corner_count)) return false;
  if (mesh.have_normals) corner_count = 3;
  if (corner_count < 1 || corner_count > kMaxRingCorners) return false;
  auto vertex_count = static_cast<std::int32_t>(mesh.vertices.size());
  const char* geometry_end =
      scan_usual_line(geometry, corner_count, vertex_count, &CornerIndices::vertex, slot);
  if (geometry_end == nullptr) return false;
  if (mesh.have_normals) {
    NumberReader& normals = mesh.normal_file->reader;
    auto normal_count = static_cast<std::int32_t>(mesh.normals.size());
    const char* normals_end =
        scan_usual_line(normals, 3, normal_count, &CornerIndices::normal, slot);
    if (normals_end == nullptr) return false;
    normals.begin = static_cast<std::size_t>(normals_end - normals.buffer.data());
  }
  geometry.begin = static_cast<std::size_t>(geometry_end - geometry.buffer.data());
  slot.polygon = polygon;
  slot.corner_count = corner_count;
  for (std::int32_t k = 0; k < corner_count; ++k) {
    if (mesh.have_normals)
      prefetch_entry(mesh.normals[static_cast<std::size_t>(slot.corners[k].normal)]);
    prefetch_entry(mesh.vertices[static_cast<std::size_t>(slot.corners[k].vertex)]);
  }
  ++ring.size;
  if (ring.size == kRingSize) write_oldest(mesh);
  return true;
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
  write_polygon(mesh, polygon, mesh.corners.data(), corner_count);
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

void write_pending_polygons(MeshConversion& mesh) {
  while (mesh.pending.size > 0) write_oldest(mesh);
}

void write_polygons(MeshConversion& mesh) {
  if (mesh.polygon_count < 0)
    fail_input(*mesh.polygon_count_source, Item{"polygon count"},
               std::to_string(mesh.polygon_count) + " is negative");
  for (std::int32_t p = 0; p < mesh.polygon_count; ++p) {
    if (read_usual_polygon(mesh, p)) continue;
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
