// Which files of the walked tree are scenes, what each includes, and the
// key that says whether a scene's output is still up to date: the hash of
// its own text and of everything it includes, however deep. Missing
// includes, includes that leave SRC and missing height-field files become
// warnings; nothing outside SRC is followed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan_cache.h"
#include "tree.h"

// The path below SRC that `name` leads to from the folder `folder` (below
// SRC), taken by its words alone as the renderer takes it; "" when it
// leaves SRC. An absolute name is below SRC only inside SRC's real path.
std::string path_below(const Tree& tree, std::string_view folder, std::string_view name);

// Whether the file below SRC is a scene by name: a pattern without '/'
// matches the file's name, one with '/' its whole path below SRC.
bool matches_scene_patterns(const std::string& rel, const std::vector<std::string>& patterns);

// Marks scenes (by pattern, then every file a scene includes), reads and
// scans them, and sets their content hashes and keys. A scene that cannot
// be read is failed here.
// `scans` (the scan cache as loaded) saves reading a scene whose stamp has
// not changed, and gives the hash of a file to copy whose stamp has not
// changed (`hash_from_cache`); each entry used or scene scanned whose stamp
// is settled is put in it and marked kept. True when the cache to save (its
// kept entries) differs from the one loaded.
bool plan_tree(Tree& tree, const std::vector<std::string>& patterns, ScanCache& scans,
               std::int64_t now_ns);

// The macros that the scene and everything it includes #define.
std::vector<std::string> macros_in_reach(const Tree& tree, std::size_t scene);

// Whether the scene or anything it includes has an #include that leaves SRC.
bool reaches_outside(const Tree& tree, std::size_t scene);
