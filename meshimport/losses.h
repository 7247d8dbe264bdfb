// What a conversion could not keep, counted by kind, and the lines that say
// so on the error stream after the text is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace meshimport {

struct Losses {
  std::size_t missing_material_library = 0;  // an OBJ's material library not found
  std::size_t undefined_material = 0;        // a material used but never defined
  std::size_t unusable_texture = 0;          // not found or not decodable: material colour used
  std::size_t unread_face_colours = 0;       // colours stored per face, which the library drops
  std::size_t lines_and_points = 0;          // faces of fewer than three corners, skipped
  std::size_t degenerate_faces = 0;          // no area, hence no normal: dropped
  std::size_t non_finite_faces = 0;          // a corner with a NaN or infinite coordinate: dropped
  std::size_t clamped_colours = 0;           // colour channels outside 0-1, clamped
};

// One line per kind with a non-zero count, "meshimport: NAME: WHAT: N", in
// the order of the struct; nothing when quiet.
void report_losses(const Losses& losses, const std::string& name, bool quiet, std::FILE* err);

}  // namespace meshimport
