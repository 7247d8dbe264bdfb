#include "side_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

namespace meshimport {

SideFiles side_files_of(const std::string& model_path, bool allow_outside) {
  std::string::size_type slash = model_path.find_last_of('/');
  SideFiles side;
  side.folder = slash == std::string::npos ? std::string() : model_path.substr(0, slash + 1);
  side.allow_outside = allow_outside;
  return side;
}

namespace {

// The name made absolute and without "." and "..", symlinks left alone.
std::filesystem::path lexical(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : absolute).lexically_normal();
}

bool lexically_within(const std::string& path, const std::string& folder) {
  std::filesystem::path file = lexical(path), root = lexical(folder);
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty() && std::next(r) == root.end()) break;  // the trailing "/" of the folder
    if (f == file.end() || *f != *r) return false;
  }
  return f != file.end();
}

}  // namespace

// A name that leaves the folder by its letters ("/etc", "../x") is refused
// whether or not it exists; one that stays inside by its letters is then
// resolved (symlinks), and refused when that leads out. A missing file
// inside by its letters is simply missing.
bool may_read(const SideFiles& side, const std::string& path) {
  if (side.allow_outside) return true;
  std::string folder = side.folder.empty() ? "." : side.folder;
  if (!lexically_within(path, folder)) return false;
  if (regular_file::stays_within(path, folder)) return true;
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT &&
         regular_file::resolved_path(path).empty();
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
