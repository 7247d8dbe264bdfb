#include "plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include <fnmatch.h>
#include <sys/stat.h>

#include "content_hash.h"
#include "scene_scan.h"

namespace fs = std::filesystem;

namespace {

std::string folder_of(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// The include's path below SRC, or "" when it leaves SRC. Absolute names
// count as below SRC only when they are inside its real path.
std::string resolve_below(const Tree& tree, const std::string& includer, const std::string& name) {
  fs::path joined;
  if (!name.empty() && name[0] == '/') {
    fs::path relative = fs::path(name).lexically_normal().lexically_relative(tree.source_real);
    if (relative.empty()) return "";
    joined = relative;
  } else {
    joined = fs::path(folder_of(includer)) / name;
  }
  std::string normal = joined.lexically_normal().generic_string();
  if (normal.empty() || normal == "." || normal == ".." || normal.starts_with("../") ||
      normal.starts_with("/")) {
    return "";
  }
  if (normal.ends_with("/")) normal.pop_back();
  return normal;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct Planner {
  Tree& tree;
  ScanCache& scans;
  bool scans_changed = false;
  size_t kept = 0;  // entries of `scans` marked kept
  std::int64_t now_ns;
  std::unordered_map<std::string, size_t> index;
  std::vector<size_t> to_scan;
  std::unordered_map<std::string, bool> found;  // paths looked for, and whether they are there
  std::unordered_map<std::string, std::string> resolved;  // folder '\0' name -> path below SRC
};

// Scenes of one folder mostly include the same few names: each pair of
// folder and name is resolved once.
const std::string& resolve_cached(Planner& p, const std::string& includer,
                                  const std::string& name) {
  std::string key = folder_of(includer);
  key += '\0';
  key += name;
  auto known = p.resolved.find(key);
  if (known != p.resolved.end()) return known->second;
  return p.resolved.emplace(std::move(key), resolve_below(p.tree, includer, name)).first->second;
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
void check_heightfield(Planner& p, const std::string& rel, const NamedOnLine& hf) {
  if (hf.name[0] == '/') {
    if (!exists_cached(p, hf.name))
      warn(p, rel, hf.line, "heightfield file \"" + hf.name + "\" is missing");
    return;
  }
  const std::string& beside = resolve_cached(p, rel, hf.name);
  const std::string& from_top = resolve_cached(p, "", hf.name);
  bool found = (!beside.empty() && exists_cached(p, source_path(p.tree, beside))) ||
               (!from_top.empty() && exists_cached(p, source_path(p.tree, from_top)));
  if (!found) warn(p, rel, hf.line, "heightfield file \"" + hf.name + "\" is missing");
}

void scan_scene(Planner& p, size_t i) {
  TreeFile& file = p.tree.files[i];
  bool settled = stamp_settled(file.stamp, p.now_ns);
  SceneRefs fresh;
  const SceneRefs* found_refs = &fresh;
  auto cached = p.scans.find(file.rel);
  if (cached != p.scans.end() && cached->second.scanned && cached->second.stamp == file.stamp) {
    file.content_hash = cached->second.content_hash;
    found_refs = &cached->second.refs;  // map nodes stay put while others are added
    cached->second.kept = settled;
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
    fresh = scan_scene_text(text);
    if (settled) {
      ScannedFile& entry = p.scans[file.rel];
      entry = {.stamp = file.stamp,
               .content_hash = file.content_hash,
               .refs = std::move(fresh),
               .kept = true};
      found_refs = &entry.refs;
      p.kept += 1;
      p.scans_changed = true;
    } else if (cached != p.scans.end()) {
      p.scans_changed = true;  // its old entry goes
    }
  }
  const SceneRefs& refs = *found_refs;
  file.macros = refs.macros;
  std::string rel = file.rel;  // `file` may move: marking scenes only touches flags
  for (const NamedOnLine& include : refs.includes) {
    const std::string& below = resolve_cached(p, rel, include.name);
    if (below.empty()) {
      warn(p, rel, include.line, "#include \"" + include.name + "\" leaves SRC, not followed");
      p.tree.files[i].unresolved.push_back(include.name);
      p.tree.files[i].includes_outside = true;
      continue;
    }
    auto found = p.index.find(below);
    if (found == p.index.end()) {
      warn(p, rel, include.line, "#include \"" + include.name + "\" names a missing file");
      p.tree.files[i].unresolved.push_back(include.name);
      continue;
    }
    p.tree.files[i].includes.push_back(found->second);
    mark_scene(p, found->second);
  }
  for (const NamedOnLine& hf : refs.heightfields) check_heightfield(p, rel, hf);
}

// A file that is not a scene is copied by a worker, which reads it whole
// to hash it; the cache gives the hash of one whose stamp has not changed.
void recall_copy_hash(Planner& p, TreeFile& file) {
  auto cached = p.scans.find(file.rel);
  if (cached == p.scans.end() || cached->second.stamp != file.stamp) return;
  file.content_hash = cached->second.content_hash;
  file.hash_from_cache = true;
  bool settled = stamp_settled(file.stamp, p.now_ns);
  cached->second.kept = settled;
  p.kept += settled;
  p.scans_changed |= !settled;
}

// Every file the scene reaches through includes, itself first, each once.
std::vector<size_t> reach(const Tree& tree, size_t scene) {
  std::vector<size_t> seen{scene};
  for (size_t k = 0; k < seen.size(); ++k) {
    for (size_t next : tree.files[seen[k]].includes) {
      if (std::find(seen.begin(), seen.end(), next) == seen.end()) seen.push_back(next);
    }
  }
  return seen;
}

std::uint64_t scene_key(const Tree& tree, size_t scene) {
  std::vector<size_t> reached = reach(tree, scene);
  std::sort(reached.begin() + 1, reached.end());  // files are sorted by path
  ContentHash h;
  for (size_t i : reached) {
    const TreeFile& file = tree.files[i];
    hash_bytes(h, file.rel);
    hash_bytes(h, std::string_view("\0", 1));
    hash_bytes(h, hex64(file.content_hash));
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
  Planner p{tree, scans, false, 0, now_ns, {}, {}, {}, {}};
  p.index.reserve(tree.files.size());
  for (size_t i = 0; i < tree.files.size(); ++i) p.index.emplace(tree.files[i].rel, i);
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
  for (size_t i = 0; i < tree.files.size(); ++i) {
    if (!tree.files[i].is_scene) {
      recall_copy_hash(p, tree.files[i]);
    } else if (tree.files[i].fate != Fate::failed) {
      tree.files[i].key = scene_key(tree, i);
    }
  }
  return p.scans_changed || p.kept != scans.size();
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
