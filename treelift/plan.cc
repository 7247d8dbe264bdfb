#include "plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fnmatch.h>
#include <sys/stat.h>

#include "content_hash.h"
#include "scene_scan.h"

namespace fs = std::filesystem;

namespace {

// `name` taken from `folder` (both below SRC), by their words alone: "."
// and empty words dropped, ".." taking back the word before it. "" when it
// climbs out of SRC or names SRC itself.
std::string walk_words(std::string_view folder, std::string_view name) {
  std::vector<std::string_view> words;
  for (std::string_view path : {folder, name}) {
    while (!path.empty()) {
      size_t slash = path.find('/');
      std::string_view word = path.substr(0, slash);
      path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
      if (word.empty() || word == ".") continue;
      if (word != "..") {
        words.push_back(word);
      } else if (words.empty()) {
        return "";
      } else {
        words.pop_back();
      }
    }
  }
  std::string below;
  for (std::string_view word : words) {
    if (!below.empty()) below += '/';
    below += word;
  }
  return below;
}

}  // namespace

std::string path_below(const Tree& tree, std::string_view folder, std::string_view name) {
  if (name.empty() || name[0] != '/') return walk_words(folder, name);
  fs::path relative = fs::path(name).lexically_normal().lexically_relative(tree.source_real);
  return relative.empty() ? "" : walk_words("", relative.generic_string());
}

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Where a name leads from a folder: its path below SRC ("" when it leaves
// SRC) and the file of the tree there (kNone when there is none).
struct Resolved {
  std::string below;
  size_t file = kNone;
};

struct Planner {
  Tree& tree;
  ScanCache& scans;
  std::vector<size_t> cached;  // by file: its entry in `scans` as read, or kNone
  bool scans_changed = false;
  size_t kept = 0;  // entries of `scans` marked kept
  std::int64_t now_ns;
  std::vector<size_t> to_scan;
  std::unordered_map<std::string, bool> found;  // paths looked for, and whether they are there
  std::unordered_map<std::string, Resolved> resolved;  // folder '\0' name -> where it leads
  std::string key;  // of `resolved`, made anew in one buffer for each lookup
};

// The file of the tree at a path below SRC, or kNone: the files are sorted.
size_t file_at(const Tree& tree, std::string_view below) {
  auto at =
      std::lower_bound(tree.files.begin(), tree.files.end(), below,
                       [](const TreeFile& file, std::string_view path) { return file.rel < path; });
  return at != tree.files.end() && at->rel == below ? static_cast<size_t>(at - tree.files.begin())
                                                    : kNone;
}

// Scenes of one folder mostly include the same few names: each pair of
// folder and name is resolved once.
const Resolved& resolve_cached(Planner& p, std::string_view folder, std::string_view name) {
  p.key.assign(folder);
  p.key += '\0';
  p.key += name;
  auto known = p.resolved.find(p.key);
  if (known != p.resolved.end()) return known->second;
  Resolved where{path_below(p.tree, folder, name), kNone};
  if (!where.below.empty()) where.file = file_at(p.tree, where.below);
  return p.resolved.emplace(p.key, std::move(where)).first->second;
}

// Many scenes name the same few height-field files: each is looked for once.
bool exists_cached(Planner& p, const std::string& path) {
  auto known = p.found.find(path);
  if (known != p.found.end()) return known->second;
  bool there = exists(path);
  p.found.emplace(path, there);
  return there;
}

void mark_scene(Planner& p, size_t i) {
  if (p.tree.files[i].is_scene) return;
  p.tree.files[i].is_scene = true;
  p.to_scan.push_back(i);
}

void warn(Planner& p, const std::string& rel, long line, std::string text) {
  p.tree.warnings.push_back({rel, "line " + std::to_string(line) + ": " + text});
}

// A heightfield's file is looked for beside the scene, then from SRC's top,
// where a renderer started in SRC would find it.
void check_heightfield(Planner& p, const std::string& rel, long line, std::string_view name) {
  auto missing = [&] {
    warn(p, rel, line, "heightfield file \"" + std::string(name) + "\" is missing");
  };
  if (name[0] == '/') {
    if (!exists_cached(p, std::string(name))) missing();
    return;
  }
  // A file of the walk is there; anything else is looked for.
  auto there = [&p](const Resolved& where) {
    return where.file != kNone ||
           (!where.below.empty() && exists_cached(p, source_path(p.tree, where.below)));
  };
  if (!there(resolve_cached(p, folder_of(rel), name)) && !there(resolve_cached(p, "", name))) {
    missing();
  }
}

void follow_include(Planner& p, size_t i, long line, std::string_view name) {
  const std::string& rel = p.tree.files[i].rel;
  const Resolved& where = resolve_cached(p, folder_of(rel), name);
  const char* problem = nullptr;
  if (where.below.empty()) {
    problem = "\" leaves SRC, not followed";
    p.tree.files[i].includes_outside = true;
  } else if (where.file != kNone) {
    p.tree.files[i].includes.push_back(where.file);
    mark_scene(p, where.file);
    return;
  } else {
    problem = "\" names a missing file";
  }
  warn(p, rel, line, "#include \"" + std::string(name) + problem);
  p.tree.files[i].unresolved.emplace_back(name);
}

void scan_scene(Planner& p, size_t i) {
  TreeFile& file = p.tree.files[i];
  bool settled = stamp_settled(file.stamp, p.now_ns);
  std::string_view found;  // what the scan found, as the cache keeps it
  CachedFile* cached = p.cached[i] != kNone ? &p.scans.files[p.cached[i]] : nullptr;
  if (cached != nullptr && cached->scanned && cached->stamp == file.stamp) {
    file.content_hash = cached->content_hash;
    found = cached->found;
    cached->kept = settled;
    p.kept += settled;
    p.scans_changed |= !settled;
  } else {
    std::string text;
    if (!read_whole_file(source_path(p.tree, file.rel), text)) {
      file.fate = Fate::failed;
      file.message = file.rel + ": cannot be read: " + std::strerror(errno);
      return;
    }
    file.content_hash = hash_of(text);
    SceneRefs refs = scan_scene_text(text);
    // Put in the cache even when unsettled, which is then not saved: the
    // entry holds the text that `found` views.
    found = put_cached(p.scans, file.rel, file.stamp, file.content_hash, &refs, settled);
    p.kept += settled;
    p.scans_changed |= settled || cached != nullptr;
  }
  file.macros.clear();
  FoundLine line;
  while (take_found_line(found, line)) {
    switch (line.kind) {
      case 'I': follow_include(p, i, line.line, line.name); break;
      case 'H': check_heightfield(p, p.tree.files[i].rel, line.line, line.name); break;
      case 'M': p.tree.files[i].macros.emplace_back(line.name); break;
    }
  }
}

// A file that is not a scene is copied by a worker, which reads it whole
// to hash it; the cache gives the hash of one whose stamp has not changed.
void recall_copy_hash(Planner& p, size_t i) {
  TreeFile& file = p.tree.files[i];
  CachedFile* cached = p.cached[i] != kNone ? &p.scans.files[p.cached[i]] : nullptr;
  if (cached == nullptr || cached->stamp != file.stamp) return;
  file.content_hash = cached->content_hash;
  file.hash_from_cache = true;
  bool settled = stamp_settled(file.stamp, p.now_ns);
  cached->kept = settled;
  p.kept += settled;
  p.scans_changed |= !settled;
}

// Every file the scene reaches through includes, itself first, each once,
// into `seen`.
void reach_into(const Tree& tree, size_t scene, std::vector<size_t>& seen) {
  seen.assign(1, scene);
  for (size_t k = 0; k < seen.size(); ++k) {
    for (size_t next : tree.files[seen[k]].includes) {
      if (std::find(seen.begin(), seen.end(), next) == seen.end()) seen.push_back(next);
    }
  }
}

std::vector<size_t> reach(const Tree& tree, size_t scene) {
  std::vector<size_t> seen;
  reach_into(tree, scene, seen);
  return seen;
}

std::uint64_t scene_key(const Tree& tree, size_t scene, std::vector<size_t>& reached) {
  reach_into(tree, scene, reached);
  std::sort(reached.begin() + 1, reached.end());  // files are sorted by path
  ContentHash h;
  for (size_t i : reached) {
    const TreeFile& file = tree.files[i];
    hash_bytes(h, file.rel);
    hash_bytes(h, std::string_view("\0", 1));
    char bytes[8];
    std::memcpy(bytes, &file.content_hash, 8);
    hash_bytes(h, std::string_view(bytes, 8));
    // A missing include that appears later changes the scene's meaning.
    for (const std::string& name : file.unresolved) {
      hash_bytes(h, "?" + name);
      hash_bytes(h, std::string_view("\0", 1));
    }
  }
  return hash_value(h);
}

}  // namespace

bool matches_scene_patterns(const std::string& rel, const std::vector<std::string>& patterns) {
  std::string name = rel.substr(rel.rfind('/') + 1);
  for (const std::string& pattern : patterns) {
    // "*" and plain text, the usual "*.old", is an ending: no fnmatch.
    if (pattern.starts_with('*') && pattern.find_first_of("*?[\\/", 1) == std::string::npos) {
      if (name.ends_with(std::string_view(pattern).substr(1))) return true;
      continue;
    }
    bool whole_path = pattern.find('/') != std::string::npos;
    if (::fnmatch(pattern.c_str(), whole_path ? rel.c_str() : name.c_str(),
                  whole_path ? FNM_PATHNAME : 0) == 0) {
      return true;
    }
  }
  return false;
}

bool plan_tree(Tree& tree, const std::vector<std::string>& patterns, ScanCache& scans,
               std::int64_t now_ns) {
  Planner p{tree, scans, cached_by_file(scans, tree), false, 0, now_ns, {}, {}, {}, {}};
  for (size_t i = 0; i < tree.files.size(); ++i) {
    if (matches_scene_patterns(tree.files[i].rel, patterns)) {
      tree.files[i].named_scene = true;
      mark_scene(p, i);
    }
  }
  while (!p.to_scan.empty()) {
    size_t i = p.to_scan.back();
    p.to_scan.pop_back();
    scan_scene(p, i);
  }
  std::vector<size_t> reached;
  for (size_t i = 0; i < tree.files.size(); ++i) {
    if (!tree.files[i].is_scene) {
      recall_copy_hash(p, i);
    } else if (tree.files[i].fate != Fate::failed) {
      tree.files[i].key = scene_key(tree, i, reached);
    }
  }
  return p.scans_changed || p.kept != scans.loaded;
}

bool reaches_outside(const Tree& tree, std::size_t scene) {
  for (size_t i : reach(tree, scene)) {
    if (tree.files[i].includes_outside) return true;
  }
  return false;
}

std::vector<std::string> macros_in_reach(const Tree& tree, std::size_t scene) {
  std::vector<std::string> macros;
  for (size_t i : reach(tree, scene)) {
    const auto& own = tree.files[i].macros;
    macros.insert(macros.end(), own.begin(), own.end());
  }
  return macros;
}
