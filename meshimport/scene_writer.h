// Writing an imported scene as older-syntax text: every mesh in world
// space, surfaces first, then the polygons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "losses.h"
#include "meshimport.h"
#include "options.h"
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
  std::string name;                  // the file in messages
  std::string folder;                // where images named by materials are looked for
                                     // ("": the folder of name)
  bool off_format = false;           // an OFF file, whose colours may be written 0..255
  bool unread_face_colours = false;  // colours per face, which the library does not read
  bool obj_format = false;           // an OBJ file, whose colours may be written 0..255 too
};

struct SceneCounts {
  std::int64_t polygons = 0;  // statements written
};

// What the library's own validation would refuse and the library's later
// steps (triangulation, normals) or the writer would trip over: a mesh
// without its arrays, a face without its corners, a corner index outside
// its mesh. Unlike that validation it takes polygons of any size. Throws
// Fatal naming the file.
void check_meshes(const aiScene& scene, const std::string& name);

// Checks the whole scene first (corner indices inside their mesh, at least
// one polygon) so that nothing is written for a scene that fails; then
// writes one surface statement per colour, in order of first use, and one
// statement per polygon. Faces without area or with a corner that is not a
// finite number are left out; they and the other losses are added to
// losses, also when Fatal is thrown (no polygons, a broken scene).
SceneCounts write_scene(const aiScene& scene, const Options& options, const SceneSource& source,
                        OutputSink& output, Losses& losses);

}  // namespace meshimport
