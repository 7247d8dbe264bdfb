// State of one conversion: the open inputs, the tables loaded from them and
// the output. Loading is in mesh_tables.cc, writing in polygon_writer.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mesh_input.h"
#include "text_output_sink.h"

namespace facetor {

using text_output::OutputSink;

// Bytes handed to the stream at a time.
constexpr std::size_t kOutputBlockSize = 64 * 1024;

inline OutputSink make_output_sink(std::FILE* stream) {
  return text_output::make_output_sink(stream, "facetor", kOutputBlockSize);
}

struct Vec3 {
  float x, y, z;
};

// Zero-based table positions of one corner, held from reading a polygon
// until it is written.
struct CornerIndices {
  std::int32_t vertex;
  std::int32_t normal;
};

// Polygons of at most this many corners are held back a few at a time (see
// polygon_writer.cc); larger ones are written as soon as they are read.
constexpr std::int32_t kMaxRingCorners = 4;
constexpr int kRingSize = 4;

// A polygon whose corner count and indices have been read in full.
struct PendingPolygon {
  std::int32_t polygon;
  std::int32_t corner_count;
  CornerIndices corners[kMaxRingCorners];
};

// Polygons read in full but not yet written, oldest first.
struct PolygonRing {
  PendingPolygon slots[kRingSize];
  int first = 0;
  int size = 0;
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

  OutputSink output;
  PolygonRing pending;
  std::vector<CornerIndices> corners;  // reused for every large polygon
};

// Loading (mesh_tables.cc), in this order. Each returns the polygon count
// of its file's header; each touches only its own file and tables, so the
// normal and colour files may be loaded on a second thread meanwhile.
std::int32_t load_geometry_tables(MeshConversion& mesh);
std::int32_t load_normal_table(MeshConversion& mesh);
std::int32_t load_colour_tables(MeshConversion& mesh);

// Writing (polygon_writer.cc). A polygon is read in full before any of its
// text is written, so a run that stops ends after the last whole polygon.
void write_surfaces(MeshConversion& mesh);
void write_polygons(MeshConversion& mesh);
// The corner texts of one polygon, in file order or, with reverse_order,
// last corner first.
void write_vertices(MeshConversion& mesh, const CornerIndices* corners, std::int32_t corner_count);
// Writes the polygons read in full and still held back.
void write_pending_polygons(MeshConversion& mesh);

}  // namespace facetor
