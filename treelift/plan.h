// Which files of the walked tree are scenes, what each includes, and the
// key that says whether a scene's output is still up to date: the hash of
// its own text and of everything it includes, however deep. Missing
// includes, includes that leave SRC and missing height-field files become
// warnings; nothing outside SRC is followed.
#pragma once

#include <string>
#include <vector>

#include "scan_cache.h"
#include "tree.h"

// Whether the file below SRC is a scene by name: a pattern without '/'
// matches the file's name, one with '/' its whole path below SRC.
bool matches_scene_patterns(const std::string& rel, const std::vector<std::string>& patterns);

// Marks scenes (by pattern, then every file a scene includes), reads and
// scans them, and sets their content hashes and keys. A scene that cannot
// be read is failed here.
// `old_scans` saves reading a scene whose stamp has not changed (what it
// found is moved out; the stamps stay, for scans_differ); every
// scene scanned whose stamp is settled goes into `new_scans`.
void plan_tree(Tree& tree, const std::vector<std::string>& patterns, ScanCache& old_scans,
               ScanCache& new_scans, std::int64_t now_ns);

// Whether the new scan cache differs from the old (else it need not be written).
bool scans_differ(const ScanCache& old_scans, const ScanCache& new_scans);

// The macros that the scene and everything it includes #define.
std::vector<std::string> macros_in_reach(const Tree& tree, std::size_t scene);

// Whether the scene or anything it includes has an #include that leaves SRC.
bool reaches_outside(const Tree& tree, std::size_t scene);
