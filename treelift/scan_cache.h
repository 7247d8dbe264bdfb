// What treelift learnt of each file's content (its hash, and for a scene
// what the scan found: includes, height fields and macros), kept in DST
// beside the record with the file's status stamp, so that a rerun reads
// only the files whose stamp changed, scenes and copied data alike.
// Any write to a file changes its change time (which no program can set
// back), so an equal stamp means equal content; a stamp younger than
// kSettleSeconds before the scan is not kept, since a write in the same
// clock tick could leave it equal.
//
// The cache is its file's text, read once: each entry's name and the
// lines of what its scan found are views into it, so that a rerun of a
// large tree makes no string for them. A scan's findings are kept as the
// file writes them:
//   I LINE NAME   an #include of NAME on line LINE
//   H LINE NAME   a heightfield statement naming the file NAME
//   M NAME        a #define of NAME
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "scene_scan.h"
#include "tree.h"

inline constexpr const char* kScanCacheName = ".treelift-scan";
inline constexpr std::int64_t kSettleSeconds = 2;

struct CachedFile {
  std::string_view name;  // below SRC
  FileStamp stamp;
  std::uint64_t content_hash = 0;
  bool scanned = false;    // `found` holds what a scan found; false for a file only hashed
  std::string_view found;  // its I, H and M lines
  bool kept = false;       // by this run: only kept entries are saved
};

struct ScanCache {
  std::vector<CachedFile> files;  // those read from DST first, sorted by name
  std::size_t loaded = 0;         // how many were read from DST
  std::deque<std::string> texts;  // what the views point into: the file, then each entry made
};

// The cache in DST; empty when there is none or another version wrote it.
ScanCache load_scan_cache(const std::string& destination);

// For each file of the tree, the index in `cache.files` of its entry read
// from DST, or -1 as size_t: one pass, both being sorted.
std::vector<std::size_t> cached_by_file(const ScanCache& cache, const Tree& tree);

// Puts an entry for the file, replacing any read from DST: with `refs` a
// scanned scene's, without a file only hashed; saved only when `kept`.
// Returns its `found`, which stays valid as entries are put.
std::string_view put_cached(ScanCache& cache, const std::string& name, const FileStamp& stamp,
                            std::uint64_t content_hash, const SceneRefs* refs, bool kept);

// One of the lines of `found`, taken from its front: false at its end.
struct FoundLine {
  char kind = 0;  // 'I', 'H' or 'M'
  long line = 0;  // of I and H
  std::string_view name;
};
bool take_found_line(std::string_view& found, FoundLine& line);

// Writes the cache's kept entries under a temporary name and renames it;
// false on failure.
bool save_scan_cache(const std::string& destination, const ScanCache& cache);

// Whether a stamp is old enough, at `now_ns`, to be kept.
bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns);

// Puts in the cache the hashes that this run's copies found by reading
// their files, where the stamps are settled; true when any was put.
bool keep_copy_hashes(const Tree& tree, ScanCache& cache, std::int64_t now_ns);
