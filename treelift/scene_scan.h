// A light scan of a scene's text for what treelift follows and checks:
// the files it #includes ("#include \"file\"" lines), the height-field
// files its heightfield statements name, and the macros it #defines. It
// is no parse: a statement split over lines, or a name made by a macro,
// is not seen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct NamedOnLine {
  std::string name;
  long line = 0;  // counting from 1
};

struct SceneRefs {
  std::vector<NamedOnLine> includes;
  std::vector<NamedOnLine> heightfields;  // the file each one names
  std::vector<std::string> macros;
};

SceneRefs scan_scene_text(std::string_view text);

// The words of line `line` (from 1) of `text`: runs of letters, digits and
// '_'; used to find a macro's name where a parse stopped.
std::vector<std::string> words_of_line(std::string_view text, long line);
