// State of one conversion: the open inputs, the tables loaded from them and
// the output. Loading is in mesh_tables.cc, writing in polygon_writer.cc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mesh_input.h"
#include "output_buffer.h"

namespace facetor {

struct Vec3 {
  float x, y, z;
};

// Zero-based table positions of one corner, held while a polygon is
// reversed.
struct CornerIndices {
  std::int32_t vertex;
  std::int32_t normal;
};

struct MeshConversion {
  InputFile geometry;
  std::optional<InputFile> normal_file;  // present when have_normals
  std::optional<InputFile> colour_file;  // present when have_colors
  bool reverse_order = false;
  bool have_normals = false;
  bool have_colors = false;

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec3> colours;
  std::vector<std::int32_t> polygon_colours;  // zero-based colour per polygon

  // Set by each header in turn; the last one read governs.
  std::int32_t polygon_count = 0;
  const InputFile* polygon_count_source = nullptr;

  OutputBuffer output;
  std::vector<CornerIndices> reversed_corners;  // reused for every large polygon
};

// Loading (mesh_tables.cc), in this order.
void load_geometry_tables(MeshConversion& mesh);
void load_normal_table(MeshConversion& mesh);
void load_colour_tables(MeshConversion& mesh);

// Writing (polygon_writer.cc).
void write_surfaces(MeshConversion& mesh);
void write_polygons(MeshConversion& mesh);
void write_vertices(MeshConversion& mesh, std::int32_t polygon, std::int32_t corner_count);

}  // namespace facetor
