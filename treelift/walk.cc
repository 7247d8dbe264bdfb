#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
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

// One name of a folder, as stat saw it through the folder's descriptor:
// a lookup of one name, not of the whole path again.
struct Entry {
  std::string name;
  struct stat target {};
  int error = 0;         // of stat, which follows symlinks
  bool is_link = false;  // when stat failed: whether the name is a symlink
};

void visit(Walk& w, const std::string& rel, const Entry& entry) {
  const struct stat& target = entry.target;
  if (entry.error != 0) {
    if (entry.error == ELOOP) {
      warn(w, rel, "symlink loop, not followed");
    } else if (entry.is_link && entry.error == ENOENT) {
      warn(w, rel, "symlink to a missing file, skipped");
    } else {
      warn(w, rel, std::string("unreadable: ") + std::strerror(entry.error));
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

// Every name is looked at while the folder is open, and the folder is
// closed before its subfolders are walked: one descriptor at a time,
// however deep the tree.
void walk_folder(Walk& w, const std::string& rel) {
  std::string path = rel.empty() ? w.tree.source : source_path(w.tree, rel);
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    warn(w, rel.empty() ? "." : rel, std::string("unreadable: ") + std::strerror(errno));
    return;
  }
  int fd = ::dirfd(folder);
  std::vector<Entry> entries;
  errno = 0;
  while (dirent* found = ::readdir(folder)) {
    std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    Entry& entry = entries.emplace_back();
    entry.name = name;
    if (::fstatat(fd, found->d_name, &entry.target, 0) != 0) {
      entry.error = errno;
      struct stat link;
      entry.is_link =
          ::fstatat(fd, found->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
    }
    errno = 0;
  }
  if (errno != 0)
    warn(w, rel.empty() ? "." : rel, std::string("unreadable: ") + std::strerror(errno));
  ::closedir(folder);
  // A folder sorts as its name and a '/', as the paths below it do: taken
  // in this order, the walk meets the files already sorted by path.
  for (Entry& entry : entries) {
    if (entry.error == 0 && S_ISDIR(entry.target.st_mode)) entry.name += '/';
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (Entry& entry : entries) {
    if (entry.name.ends_with('/')) entry.name.pop_back();
  }
  for (const Entry& entry : entries) {
    visit(w, rel.empty() ? entry.name : rel + "/" + entry.name, entry);
  }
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
  auto by_path = [](const TreeFile& a, const TreeFile& b) { return a.rel < b.rel; };
  if (!std::is_sorted(tree.files.begin(), tree.files.end(), by_path)) {
    std::sort(tree.files.begin(), tree.files.end(), by_path);
  }
}
