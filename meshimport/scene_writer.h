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

struct SceneCounts {
  std::int64_t polygons = 0;  // statements written
  std::int64_t skipped = 0;   // faces of fewer than 3 corners (lines, points)
};

// Checks the whole scene first (corner indices inside their mesh, at least
// one polygon) so that nothing is written for a scene that fails; then
// writes one surface statement per distinct diffuse colour, in order of
// first use, and one statement per polygon. name stands for the file in
// messages. Throws Fatal.
SceneCounts write_scene(const aiScene& scene, const Options& options, const std::string& name,
                        OutputSink& output);

}  // namespace meshimport
