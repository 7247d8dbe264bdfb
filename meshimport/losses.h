// What a conversion could not keep, counted by kind, and the lines that say
// so on the error stream after the text is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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
  // Files the model names that were not read or not used, one line each
  // ("texture ../x.png: not read: outside the model's folder ..."), each
  // text once, in the order they were met.
  std::vector<std::string> named;
  // Other things the scene needed a word about, as for named.
  std::vector<std::string> notes;
};

// Adds a line to a list unless it holds it already.
void add_line(std::vector<std::string>& lines, const std::string& line);

// The named lines first ("meshimport: NAME: WHAT"), then the notes, then one
// line per kind with a non-zero count, "meshimport: NAME: WHAT: N", in the
// order of the struct; nothing when quiet.
void report_losses(const Losses& losses, const std::string& name, bool quiet, std::FILE* err);

}  // namespace meshimport
