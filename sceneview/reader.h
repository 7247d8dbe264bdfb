// Reads a whole scene of the current syntax into a Scene: statement by
// statement, geometry built as each primitive is read.
#pragma once

#include <string>
#include <vector>

#include "scanner.h"
#include "scene.h"

// `folder` is where a heightfield's file name is looked up ("" for the
// current folder). Throws SceneError.
void read_scene(ViewScanner& scan, Scene& scene, const std::string& folder);

// What the statement readers share.
struct Reader {
  ViewScanner& scan;
  Scene& scene;
  std::string folder;
  std::vector<std::size_t> open_groups{0};  // innermost last

  Group& group() { return scene.groups[open_groups.back()]; }
  [[noreturn]] void fail(const std::string& text);
  double number(const char* what);
  Vec3 vector(const char* what);
  std::string name(const char* what);
  // Numbers up to `most` while they come; how many were read.
  int numbers_up_to(int most, double* values);
  bool next_is_word(const char* word);
};

// Statement families (reader_view.cc, reader_objects.cc).
bool read_view_statement(Reader& r, const std::string& word);
bool read_light_or_surface(Reader& r, const std::string& word);
bool read_object_statement(Reader& r, const std::string& word);

// The transforms after a primitive, an instance or the eye point, in the
// order they are written, each applied after the ones before it.
Mat4 read_transforms(Reader& r);
// Texture clauses, each named in the panel as carried by `on`. Returns the
// last checker among them (size 0: none).
Checker read_textures(Reader& r, const std::string& on, SourceRef where);
// Whether `word` begins a statement, a transform or a texture clause.
bool is_keyword(const std::string& word);
// Writes a heightfield's grid into `batch` (reader_heightfield.cc); false
// when the file could not be read as one, with the reason in `problem`.
bool build_heightfield(Batch& batch, const Mat4& m, const std::string& path, std::string& problem);
