#include "side_files.h"

namespace meshimport {

SideFiles side_files_of(const std::string& model_path, bool allow_outside) {
  std::string::size_type slash = model_path.find_last_of('/');
  SideFiles side;
  side.folder = slash == std::string::npos ? std::string() : model_path.substr(0, slash + 1);
  side.allow_outside = allow_outside;
  return side;
}

bool may_read(const SideFiles& side, const std::string& path) {
  return side.allow_outside ||
         regular_file::stays_within(path, side.folder.empty() ? "." : side.folder);
}

SideFile open_side_file(const SideFiles& side, const std::string& path) {
  SideFile opened;
  if (!may_read(side, path)) {
    opened.problem = SideProblem::outside;
    return opened;
  }
  opened.file = regular_file::open_regular(path);
  switch (opened.file.problem) {
    case regular_file::OpenProblem::none: opened.problem = SideProblem::none; break;
    case regular_file::OpenProblem::not_found: opened.problem = SideProblem::not_found; break;
    case regular_file::OpenProblem::not_regular: opened.problem = SideProblem::not_regular; break;
    case regular_file::OpenProblem::failed: opened.problem = SideProblem::failed; break;
  }
  return opened;
}

std::string shown_name(const SideFiles& side, const std::string& path) {
  if (!side.folder.empty() && path.size() > side.folder.size() &&
      path.compare(0, side.folder.size(), side.folder) == 0)
    return path.substr(side.folder.size());
  return path;
}

std::string problem_words(const SideFile& opened) {
  if (opened.problem == SideProblem::outside)
    return "not read: outside the model's folder (--allow-outside-paths reads it)";
  return "not read: " + regular_file::problem_text(opened.file);
}

}  // namespace meshimport
