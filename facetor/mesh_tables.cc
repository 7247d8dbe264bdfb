// Loading the point, normal and colour tables and the colour of each
// polygon. Tables grow as entries are actually read, so a header announcing
// a huge count costs memory only for the entries the file really holds.
#include "mesh_conversion.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

// Linux 6.1's synchronous collapse into large pages; older C library
// headers lack the name.
#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif

namespace facetor {
namespace {

// Room reserved up front; beyond it a table grows as it is filled.
constexpr std::int32_t kInitialReserve = 1 << 16;

void read_vectors(InputFile& file, const char* label, std::int32_t count,
                  std::vector<Vec3>& table) {
  table.reserve(static_cast<std::size_t>(std::min(count, kInitialReserve)));
  for (std::int32_t k = 0; k < count; ++k) {
    Item item{label, std::int64_t{k} + 1};
    float x = need_float(file, item);
    float y = need_float(file, item);
    float z = need_float(file, item);
    table.push_back(Vec3{x, y, z});
  }
}

// The corners name table entries in no order, so nearly every look-up
// misses the address translation cache as well when the table lies on small
// pages. Once a table is complete, the large pages that lie wholly within
// its entries are asked to be backed by one large page each (the kernel
// copies them over; pages past the entries are not touched, so no memory
// is added). Where the kernel cannot, nothing changes.
void use_large_pages(std::vector<Vec3>& table) {
#ifdef MADV_COLLAPSE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  auto begin = reinterpret_cast<std::uintptr_t>(table.data());
  std::uintptr_t end = begin + table.size() * sizeof(Vec3);
  std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  std::uintptr_t last = end & ~(kLargePage - 1);
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_COLLAPSE);
#else
  (void)table;
#endif
}

}  // namespace

std::int32_t load_geometry_tables(MeshConversion& mesh) {
  InputFile& file = mesh.geometry;
  std::int32_t vertex_count = need_count(file, Item{"vertex count"});
  std::int32_t polygon_count = need_int(file, Item{"polygon count"});
  need_int(file, Item{"edge count"});  // not used
  read_vectors(file, "point", vertex_count, mesh.vertices);
  use_large_pages(mesh.vertices);
  return polygon_count;
}

std::int32_t load_normal_table(MeshConversion& mesh) {
  InputFile& file = *mesh.normal_file;
  std::int32_t normal_count = need_count(file, Item{"normal count"});
  std::int32_t polygon_count = need_int(file, Item{"polygon count"});
  need_int(file, Item{"third header value"});  // not used
  read_vectors(file, "normal", normal_count, mesh.normals);
  use_large_pages(mesh.normals);
  return polygon_count;
}

std::int32_t load_colour_tables(MeshConversion& mesh) {
  InputFile& file = *mesh.colour_file;
  std::int32_t colour_count = need_count(file, Item{"colour count"});
  std::int32_t polygon_count = need_int(file, Item{"polygon count"});
  if (polygon_count < 0)
    fail_input(file, Item{"polygon count"}, std::to_string(polygon_count) + " is negative");
  read_vectors(file, "colour", colour_count, mesh.colours);
  auto stored = static_cast<std::int32_t>(mesh.colours.size());
  mesh.polygon_colours.reserve(static_cast<std::size_t>(std::min(polygon_count, kInitialReserve)));
  for (std::int32_t p = 0; p < polygon_count; ++p)
    mesh.polygon_colours.push_back(
        need_index(file, Item{"polygon", std::int64_t{p} + 1, "colour index"}, stored));
  return polygon_count;
}

}  // namespace facetor
