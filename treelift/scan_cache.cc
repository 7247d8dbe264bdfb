/*
 * Loads, updates and saves the per-file scan cache kept in DST. `load_scan_cache` reads the whole
 * file into one string held in `texts`. Entry names and their found lines are views into that
 * string. `cached_by_file` then matches tree files to loaded entries in a single merge.
 * `put_cached` adds or replaces entries, building each new one's text as a fresh string in the
 * deque so that earlier views stay valid. Only entries put with `kept` reach `save_scan_cache`,
 * which writes them sorted by name so the next load can skip its sort.
 */
#include "scan_cache.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <unistd.h>

#include "content_hash.h"
#include "output_file.h"
#include "version.h"

namespace {

// The header carries the converters' version. A cache written by another version fails the
// starts_with check and loads as empty.
const std::string kHeader = "treelift scan 2 " SCENE_CONVERTERS_VERSION "\n";

// The entry read from DST for the file below SRC, or null.
CachedFile* find_cached(ScanCache& cache, std::string_view name) {
  // Searches only the first `loaded` entries. Those are the ones sorted by name; entries put later
  // are appended after them unsorted.
  auto end = cache.files.begin() + static_cast<std::ptrdiff_t>(cache.loaded);
  auto at =
      std::lower_bound(cache.files.begin(), end, name,
                       [](const CachedFile& file, std::string_view n) { return file.name < n; });
  return at != end && at->name == name ? &*at : nullptr;
}

}  // namespace

bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns) {
  // With now at 10 s (in ns), the limit is 8 s. A stamp modified at 7.5 s is settled; one changed
  // at 9 s is not. Both times must fall before the limit.
  std::int64_t limit = now_ns - kSettleSeconds * 1000000000LL;
  return stamp.modified_ns < limit && stamp.changed_ns < limit;
}

ScanCache load_scan_cache(const std::string& destination) {
  ScanCache cache;
  std::string read;
  if (!read_whole_file(destination + "/" + kScanCacheName, read) || !read.starts_with(kHeader)) {
    return cache;
  }
  // The deque holds the file's text at a fixed address for as long as the cache lives, and every
  // view made below points into it.
  std::string_view rest = cache.texts.emplace_back(std::move(read));
  rest.remove_prefix(kHeader.size());
  std::vector<CachedFile>& files = cache.files;
  size_t entries = 0;
  // Counts entry lines ahead of time so that `files` does not reallocate. The first entry follows
  // no newline within `rest`, hence the +1 below.
  for (size_t at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n', at + 1)) {
    entries += at + 1 < rest.size() && (rest[at + 1] == 'F' || rest[at + 1] == 'C');
  }
  files.reserve(entries + 1);
  bool current = false;  // whether the last entry read takes found lines
  while (true) {
    size_t end = rest.find('\n');
    // A last line with no newline, such as one cut short by an interrupted write, is dropped.
    if (end == std::string_view::npos) break;  // the end, or a line cut short
    std::string_view line = rest.substr(0, end + 1);
    rest.remove_prefix(end + 1);
    if (line.starts_with("F ") || line.starts_with("C ")) {
      CachedFile file;
      file.scanned = line[0] == 'F';
      // Drops the "F " or "C " prefix and the trailing newline. The name is whatever follows the
      // fixed fields, so it may contain spaces.
      std::string_view fields = line.substr(2, line.size() - 3);
      FileStamp& s = file.stamp;
      current = take_number(fields, s.size) && take_number(fields, s.modified_ns) &&
                take_number(fields, s.changed_ns) && take_number(fields, s.inode) &&
                take_number(fields, s.device) && fields.size() >= 18 &&
                parse_hex64(fields.substr(0, 16), file.content_hash) && fields[16] == ' ';
      // An entry line that fails to parse also leaves `current` false. Any found lines after it
      // are then skipped, not attached to the entry before.
      if (!current) continue;
      file.name = fields.substr(17);
      // An empty view that starts where the entry's found lines would begin; each good found line
      // below widens it up to the current `rest`.
      file.found = std::string_view(rest.data(), 0);
      files.push_back(file);
      continue;
    }
    if (!current) continue;
    // A found line extends its entry's view; one that does not read right,
    // or one after a file only hashed, spoils the entry, which goes.
    std::string_view probe = line;
    FoundLine found;
    CachedFile& entry = files.back();
    if (!entry.scanned || !take_found_line(probe, found)) {
      files.pop_back();
      current = false;
      continue;
    }
    entry.found = std::string_view(entry.found.data(), rest.data() - entry.found.data());
  }
  // The file is written sorted, so the sort runs only on a file that is not.
  auto by_name = [](const CachedFile& a, const CachedFile& b) { return a.name < b.name; };
  if (!std::is_sorted(files.begin(), files.end(), by_name)) {
    std::sort(files.begin(), files.end(), by_name);
  }
  cache.loaded = files.size();
  return cache;
}

std::vector<std::size_t> cached_by_file(const ScanCache& cache, const Tree& tree) {
  // The sentinel for "not cached" is -1 cast to size_t, as the header states.
  std::vector<std::size_t> found(tree.files.size(), static_cast<std::size_t>(-1));
  size_t k = 0;
  for (size_t i = 0; i < tree.files.size() && k < cache.loaded; ++i) {
    const std::string& rel = tree.files[i].rel;
    while (k < cache.loaded && cache.files[k].name < rel) ++k;
    if (k < cache.loaded && cache.files[k].name == rel) found[i] = k;
  }
  return found;
}

std::string_view put_cached(ScanCache& cache, const std::string& name, const FileStamp& stamp,
                            std::uint64_t content_hash, const SceneRefs* refs, bool kept) {
  // Builds the name and the found lines in one new string. The name is a prefix view, and `found`
  // is the rest.
  std::string& text = cache.texts.emplace_back(name);
  if (refs != nullptr) {
    for (const NamedOnLine& i : refs->includes) {
      text += "I " + std::to_string(i.line) + " " + i.name + "\n";
    }
    for (const NamedOnLine& h : refs->heightfields) {
      text += "H " + std::to_string(h.line) + " " + h.name + "\n";
    }
    for (const std::string& m : refs->macros) text += "M " + m + "\n";
  }
  std::string_view whole = text;
  CachedFile entry{whole.substr(0, name.size()), stamp, content_hash, refs != nullptr,
                   whole.substr(name.size()),    kept};
  // Replaces a loaded entry in place, so `cached_by_file` indices stay valid. A new name is
  // appended past `loaded`, where `find_cached` does not look.
  if (CachedFile* old = find_cached(cache, name)) {
    *old = entry;
  } else {
    cache.files.push_back(entry);
  }
  return entry.found;
}

bool take_found_line(std::string_view& found, FoundLine& line) {
  size_t end = found.find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view text = found.substr(0, end);
  found.remove_prefix(end + 1);
  // A line must be a kind letter, a space, and at least one more character.
  if (text.size() < 3 || text[1] != ' ') return false;
  line.kind = text[0];
  text.remove_prefix(2);
  line.line = 0;
  if (line.kind == 'I' || line.kind == 'H') {
    if (!take_number(text, line.line)) return false;
  } else if (line.kind != 'M') {
    return false;
  }
  line.name = text;
  return !text.empty();
}

bool keep_copy_hashes(const Tree& tree, ScanCache& cache, std::int64_t now_ns) {
  bool added = false;
  for (const TreeFile& file : tree.files) {
    // These are the fates whose content was hashed by reading the file; a scene that is unchanged
    // is left out here.
    bool hashed = file.fate == Fate::copied || file.fate == Fate::linked ||
                  (file.fate == Fate::unchanged && !file.is_scene);
    // A hash taken from the cache is skipped here. Unsettled stamps are skipped as well, since a
    // same-tick write could leave such a stamp equal.
    if (!hashed || file.hash_from_cache || !stamp_settled(file.stamp, now_ns)) continue;
    // The stamp was taken before the worker read the file: had the file
    // changed after it, the next run's stamp differs and the file is read.
    put_cached(cache, file.rel, file.stamp, file.content_hash, nullptr, true);
    added = true;
  }
  return added;
}

bool save_scan_cache(const std::string& destination, const ScanCache& cache) {
  std::vector<const CachedFile*> kept;
  for (const CachedFile& file : cache.files) {
    // Loaded entries have `kept` false, so they are saved only once put again with `kept`. A name
    // holding a newline would break the line format and is left out.
    if (file.kept && file.name.find('\n') == std::string_view::npos) kept.push_back(&file);
  }
  // Entries put during the run sit unsorted after the loaded ones; sorting here lets the next load
  // find the file already in order.
  std::sort(kept.begin(), kept.end(),
            [](const CachedFile* a, const CachedFile* b) { return a->name < b->name; });
  std::string text = kHeader;
  for (const CachedFile* file : kept) {
    const FileStamp& s = file->stamp;
    text += file->scanned ? "F " : "C ";
    text += std::to_string(s.size) + " " + std::to_string(s.modified_ns) + " " +
            std::to_string(s.changed_ns) + " " + std::to_string(s.inode) + " " +
            std::to_string(s.device) + " " + hex64(file->content_hash) + " ";
    text += file->name;
    text += '\n';
    // `found` already ends in a newline per line, so it follows the entry line as it is.
    text += file->found;
  }
  return write_whole_file(destination + "/" + kScanCacheName, text) == 0;
}
