// What a mesh file's own text says that the library does not pass on: that
// it is an OFF file (whose colours may be written 0..255), and that it
// stores colours per face, which the library drops.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "scene_writer.h"

namespace meshimport {

// The hints for the file at path; only a regular file is looked at (a pipe
// or a device would give its bytes to this look instead of the import).
// Throws Fatal when the file cannot be opened.
SceneSource describe_file(const std::string& path);

// The same for a file's bytes held in memory.
SceneSource describe_bytes(const void* data, std::size_t size, const std::string& name);

// The same, read from a stream positioned at the file's start.
SceneSource describe_stream(std::FILE* stream, const std::string& name);

}  // namespace meshimport
