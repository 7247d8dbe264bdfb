// Writes the finished scene as one HTML page: the panel as HTML, the view
// and surfaces as a small JSON text, the geometry as base64 of float32 and
// uint32 arrays, and the library and the page's script inlined.
#pragma once

#include <cstdio>
#include <string>

#include "scene.h"

struct PageWriteFailure {
  int error_number;
};

// `title` names the page (the scene's file). Throws PageWriteFailure.
void write_page(const Scene& scene, const std::string& title, std::FILE* out);

// The counts the panel shows, "kind count" a line, in the panel's order
// (used by the tests and the panel alike).
std::string count_lines(const Scene& scene);
