// What the scan of each scene found (its content hash, includes, height
// fields and macros), kept in DST beside the record with the file's
// status stamp, so that a rerun reads only the scenes whose stamp changed.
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
  bool kept = false;  // by this run: only kept entries are saved
};

using ScanCache = std::unordered_map<std::string, ScannedFile>;

// The cache in DST; empty when there is none or another version wrote it.
ScanCache load_scan_cache(const std::string& destination);

// Writes the cache's kept entries under a temporary name and renames it;
// false on failure.
bool save_scan_cache(const std::string& destination, const ScanCache& cache);

// Whether a stamp is old enough, at `now_ns`, to be kept.
bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns);
