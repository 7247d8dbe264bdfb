/*
 * Keeps the lists of named lines free of repeats and prints a Losses to the error stream. The
 * named lines come first, then the notes, then one counted line for each kind with a non-zero
 * count. Every line is prefixed with the program name and the input's name.
 */
#include "losses.h"

#include <algorithm>

namespace meshimport {

void add_line(std::vector<std::string>& lines, const std::string& line) {
  // A linear search, so that a file met or refused several times in one import is still named only
  // once.
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

void report_losses(const Losses& losses, const std::string& name, bool quiet, std::FILE* err) {
  if (quiet) return;
  for (const std::vector<std::string>* lines : {&losses.named, &losses.notes})
    for (const std::string& line : *lines)
      std::fprintf(err, "meshimport: %s: %s\n", name.c_str(), line.c_str());
  struct Line {
    std::size_t count;
    const char* what;
  };
  const Line lines[] = {
      {losses.missing_material_library, "material library not found (default material used)"},
      {losses.undefined_material, "material not defined (default material used)"},
      {losses.unusable_texture, "texture not found or not decodable (material colour used)"},
      {losses.unread_face_colours, "colours per face not read (material colour used)"},
      {losses.lines_and_points, "faces skipped (lines or points)"},
      {losses.degenerate_faces, "degenerate faces dropped"},
      {losses.non_finite_faces, "faces with a non-finite corner dropped"},
      {losses.clamped_colours, "colours clamped to 0-1"},
  };
  for (const Line& line : lines) {
    // For example, degenerate_faces = 1 prints "meshimport: NAME: degenerate faces dropped: 1",
    // while kinds with a count of zero print nothing.
    if (line.count == 0) continue;
    std::fprintf(err, "meshimport: %s: %s: %zu\n", name.c_str(), line.what, line.count);
  }
  // The error stream is flushed after the last line, so everything written here has been handed to
  // it by the time this returns.
  std::fflush(err);
}

}  // namespace meshimport
