// What treelift learnt of each file's content (its hash, and for a scene
// what the scan found: includes, height fields and macros), kept in DST
// beside the record with the file's status stamp, so that a rerun reads
// only the files whose stamp changed, scenes and copied data alike.
// Any write to a file changes its change time (which no program can set
// back), so an equal stamp means equal content; a stamp younger than
// kSettleSeconds before the scan is not kept, since a write in the same
// clock tick could leave it equal.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "scene_scan.h"
#include "tree.h"

inline constexpr const char* kScanCacheName = ".treelift-scan";
inline constexpr std::int64_t kSettleSeconds = 2;

struct ScannedFile {
  FileStamp stamp;
  std::uint64_t content_hash = 0;
  SceneRefs refs;
  bool scanned = true;  // refs hold what a scan found; false for a file only hashed
  bool kept = false;    // by this run: only kept entries are saved
};

using ScanCache = std::unordered_map<std::string, ScannedFile>;

// The cache in DST; empty when there is none or another version wrote it.
ScanCache load_scan_cache(const std::string& destination);

// Writes the cache's kept entries under a temporary name and renames it;
// false on failure.
bool save_scan_cache(const std::string& destination, const ScanCache& cache);

// Whether a stamp is old enough, at `now_ns`, to be kept.
bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns);

// Puts in the cache the hashes that this run's copies found by reading
// their files, where the stamps are settled; true when any was put.
bool keep_copy_hashes(const Tree& tree, ScanCache& cache, std::int64_t now_ns);
