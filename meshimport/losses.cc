#include "losses.h"

namespace meshimport {

void report_losses(const Losses& losses, const std::string& name, bool quiet, std::FILE* err) {
  if (quiet) return;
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
    if (line.count == 0) continue;
    std::fprintf(err, "meshimport: %s: %s: %zu\n", name.c_str(), line.what, line.count);
  }
  std::fflush(err);
}

}  // namespace meshimport
