// A preview page of a lifted scene, written by sceneview's code beside the
// scene's output in DST. Kept apart so that a build without sceneview
// (WITH_SCENEVIEW off) leaves out only this.
#pragma once

#include <string>

// Whether this build can write previews.
bool previews_available();

// The preview's path for an output: the output's path and ".html".
std::string preview_path_of(const std::string& output_path);

// Writes the preview of the lifted scene at `output_path` under a temporary
// name, then renames it to preview_path_of(output_path). Returns "" or the
// problem.
std::string write_preview(const std::string& output_path);
