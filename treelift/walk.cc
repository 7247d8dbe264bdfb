#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

struct Walk {
  Tree& tree;
  Identity destination{};
  bool destination_exists = false;
  std::vector<Identity> open;  // the folders from SRC down to the one walked: a loop returns to one
};

void warn(Walk& w, const std::string& rel, std::string text) {
  w.tree.warnings.push_back({rel, std::move(text)});
}

void walk_folder(Walk& w, const std::string& rel);

void visit(Walk& w, const std::string& rel) {
  std::string path = source_path(w.tree, rel);
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) {
    int error = errno;
    struct stat link;
    bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (error == ELOOP) {
      warn(w, rel, "symlink loop, not followed");
    } else if (is_link && error == ENOENT) {
      warn(w, rel, "symlink to a missing file, skipped");
    } else {
      warn(w, rel, std::string("unreadable: ") + std::strerror(error));
    }
    return;
  }
  if (S_ISDIR(target.st_mode)) {
    Identity id{target.st_dev, target.st_ino};
    if (std::find(w.open.begin(), w.open.end(), id) != w.open.end()) {
      warn(w, rel, "symlink loop, not followed");
      return;
    }
    if (w.destination_exists && id == w.destination) {
      warn(w, rel, "leads to DST, not followed");
      return;
    }
    w.open.push_back(id);
    walk_folder(w, rel);
    w.open.pop_back();
    return;
  }
  if (!S_ISREG(target.st_mode)) {
    warn(w, rel, "not a regular file, skipped");
    return;
  }
  TreeFile file;
  file.rel = rel;
  file.size = static_cast<std::uint64_t>(target.st_size);
  file.stamp = {file.size, target.st_mtim.tv_sec * 1000000000LL + target.st_mtim.tv_nsec,
                target.st_ctim.tv_sec * 1000000000LL + target.st_ctim.tv_nsec,
                static_cast<std::uint64_t>(target.st_ino),
                static_cast<std::uint64_t>(target.st_dev)};
  file.mode = target.st_mode & 07777;
  w.tree.files.push_back(std::move(file));
}

void walk_folder(Walk& w, const std::string& rel) {
  std::string path = rel.empty() ? w.tree.source : source_path(w.tree, rel);
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    warn(w, rel.empty() ? "." : rel, std::string("unreadable: ") + std::strerror(errno));
    return;
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  if (errno != 0)
    warn(w, rel.empty() ? "." : rel, std::string("unreadable: ") + std::strerror(errno));
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) visit(w, rel.empty() ? name : rel + "/" + name);
}

}  // namespace

void walk_tree(Tree& tree) {
  Walk w{tree, {}, false, {}};
  struct stat st;
  if (::stat(tree.destination.c_str(), &st) == 0) {
    w.destination = {st.st_dev, st.st_ino};
    w.destination_exists = true;
  }
  if (::stat(tree.source.c_str(), &st) == 0) w.open.push_back({st.st_dev, st.st_ino});
  walk_folder(w, "");
  std::sort(tree.files.begin(), tree.files.end(),
            [](const TreeFile& a, const TreeFile& b) { return a.rel < b.rel; });
}
