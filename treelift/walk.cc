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

// One thread's walk of one part.
struct Walk {
  const TreeWalk& shared;
  // The folders from SRC down to the one walked: a loop returns to one.
  std::vector<FolderIdentity> open;
  std::vector<WalkedFile>& files;
  std::vector<Warning>& warnings;
  WalkPart* top = nullptr;  // at SRC's top: a folder becomes this part, to be walked later
};

void warn(Walk& w, const std::string& rel, std::string text) {
  w.warnings.push_back({rel, std::move(text)});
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
    FolderIdentity id{target.st_dev, target.st_ino};
    if (std::find(w.open.begin(), w.open.end(), id) != w.open.end()) {
      warn(w, rel, "symlink loop, not followed");
      return;
    }
    if (w.shared.destination_exists && id == w.shared.destination) {
      warn(w, rel, "leads to DST, not followed");
      return;
    }
    if (w.top != nullptr) {
      w.top->folder = true;
      w.top->identity = id;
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
  WalkedFile& file = w.files.emplace_back();
  file.rel = rel;
  file.stamp = {static_cast<std::uint64_t>(target.st_size),
                target.st_mtim.tv_sec * 1000000000LL + target.st_mtim.tv_nsec,
                target.st_ctim.tv_sec * 1000000000LL + target.st_ctim.tv_nsec,
                static_cast<std::uint64_t>(target.st_ino),
                static_cast<std::uint64_t>(target.st_dev)};
  file.mode = target.st_mode & 07777;
}

// The names of a folder, each looked at while the folder is open, in the
// walk's order. "" or why the folder cannot be read (a folder read only in
// part gives what it gave).
std::string list_folder(const std::string& path, std::vector<Entry>& entries) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return std::string("unreadable: ") + std::strerror(errno);
  int fd = ::dirfd(folder);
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
  std::string problem = errno != 0 ? std::string("unreadable: ") + std::strerror(errno) : "";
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
  return problem;
}

// The folder is closed before its subfolders are walked: one descriptor at
// a time, however deep the tree.
void walk_folder(Walk& w, const std::string& rel) {
  std::vector<Entry> entries;
  std::string problem = list_folder(w.shared.source + "/" + rel, entries);
  if (!problem.empty()) warn(w, rel, problem);
  for (const Entry& entry : entries) visit(w, rel + "/" + entry.name, entry);
}

}  // namespace

void start_walk(TreeWalk& walk, const Tree& tree) {
  walk.source = tree.source;
  struct stat st;
  if (::stat(tree.destination.c_str(), &st) == 0) {
    walk.destination = {st.st_dev, st.st_ino};
    walk.destination_exists = true;
  }
  walk.source_known = ::stat(tree.source.c_str(), &st) == 0;
  if (walk.source_known) walk.source_identity = {st.st_dev, st.st_ino};
  std::vector<Entry> entries;
  std::string problem = list_folder(tree.source, entries);
  walk.parts.resize(entries.size() + 1);
  if (!problem.empty()) walk.parts[0].warnings.push_back({".", problem});
  for (size_t i = 0; i < entries.size(); ++i) {
    WalkPart& part = walk.parts[i + 1];
    part.rel = entries[i].name;
    Walk w{walk, {}, part.files, part.warnings, &part};
    if (walk.source_known) w.open.push_back(walk.source_identity);
    visit(w, part.rel, entries[i]);
    if (part.folder) walk.folders.push_back(i + 1);
  }
}

bool walk_part(TreeWalk& walk) {
  size_t k = walk.next.fetch_add(1);
  if (k >= walk.folders.size()) return false;
  WalkPart& part = walk.parts[walk.folders[k]];
  Walk w{walk, {}, part.files, part.warnings};
  if (walk.source_known) w.open.push_back(walk.source_identity);
  w.open.push_back(part.identity);
  walk_folder(w, part.rel);
  return true;
}

void finish_walk(TreeWalk& walk, Tree& tree) {
  size_t count = tree.files.size();
  for (const WalkPart& part : walk.parts) count += part.files.size();
  tree.files.reserve(count);
  for (WalkPart& part : walk.parts) {
    for (WalkedFile& walked : part.files) {
      TreeFile& file = tree.files.emplace_back();
      file.rel = std::move(walked.rel);
      file.stamp = walked.stamp;
      file.size = walked.stamp.size;
      file.mode = walked.mode;
    }
    for (Warning& warning : part.warnings) tree.warnings.push_back(std::move(warning));
  }
  walk.parts.clear();
  auto by_path = [](const TreeFile& a, const TreeFile& b) { return a.rel < b.rel; };
  if (!std::is_sorted(tree.files.begin(), tree.files.end(), by_path)) {
    std::sort(tree.files.begin(), tree.files.end(), by_path);
  }
}
