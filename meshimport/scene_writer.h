// Writing an imported scene as older-syntax text: every mesh in world
// space, surfaces first, then the polygons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "meshimport.h"
#include "text_output_sink.h"

struct aiScene;

namespace meshimport {

using text_output::OutputSink;

// Bytes handed to the stream at a time.
constexpr std::size_t kOutputSinkSize = 256 * 1024;

inline OutputSink make_output_sink(std::FILE* stream) {
  return text_output::make_output_sink(stream, "meshimport", kOutputSinkSize);
}

// What the writer knows of the file besides its scene.
struct SceneSource {
  std::string name;         // the file in messages
  std::string folder;       // where image files named by materials are looked for
  bool off_format = false;  // an OFF file, whose colours may be written 0..255
};

struct SceneCounts {
  std::int64_t polygons = 0;           // statements written
  std::int64_t skipped = 0;            // faces of fewer than 3 corners (lines, points)
  std::int64_t degenerate = 0;         // faces without area, dropped
  std::int64_t non_finite = 0;         // faces with a corner at NaN or infinity, dropped
  std::int64_t textures_unusable = 0;  // images not found or not decodable
  std::int64_t colours_clamped = 0;    // colour channels put inside 0..1
};

// Checks the whole scene first (corner indices inside their mesh, at least
// one polygon) so that nothing is written for a scene that fails; then
// writes one surface statement per colour, in order of first use, and one
// statement per polygon. Faces without area or with a corner that is not a
// finite number are left out and counted. Throws Fatal; counts holds what
// was found until then.
void write_scene(const aiScene& scene, const Options& options, const SceneSource& source,
                 OutputSink& output, SceneCounts& counts);

}  // namespace meshimport
