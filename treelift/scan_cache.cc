#include "scan_cache.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include <unistd.h>

#include "content_hash.h"
#include "output_file.h"
#include "version.h"

namespace {

const std::string kHeader = "treelift scan 2 " SCENE_CONVERTERS_VERSION "\n";

// Takes a number and the blank after it from the front of `line`.
template <typename Number>
bool take(std::string_view& line, Number& value) {
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
  line.remove_prefix(static_cast<size_t>(end - line.data()) + 1);
  return true;
}

}  // namespace

bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns) {
  std::int64_t limit = now_ns - kSettleSeconds * 1000000000LL;
  return stamp.modified_ns < limit && stamp.changed_ns < limit;
}

ScanCache load_scan_cache(const std::string& destination) {
  ScanCache cache;
  std::string text;
  if (!read_whole_file(destination + "/" + kScanCacheName, text) || !text.starts_with(kHeader)) {
    return cache;
  }
  ScannedFile* current = nullptr;
  size_t start = kHeader.size();
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.size() < 3 || line[1] != ' ') continue;
    char kind = line[0];
    line.remove_prefix(2);
    if (kind == 'F' || kind == 'C') {
      ScannedFile file;
      file.scanned = kind == 'F';
      FileStamp& s = file.stamp;
      current = nullptr;
      if (!take(line, s.size) || !take(line, s.modified_ns) || !take(line, s.changed_ns) ||
          !take(line, s.inode) || !take(line, s.device) || line.size() < 18 ||
          !parse_hex64(line.substr(0, 16), file.content_hash) || line[16] != ' ') {
        continue;
      }
      current = &(cache[std::string(line.substr(17))] = std::move(file));
    } else if (current != nullptr && current->scanned && (kind == 'I' || kind == 'H')) {
      NamedOnLine named;
      if (!take(line, named.line) || line.empty()) continue;
      named.name = line;
      (kind == 'I' ? current->refs.includes : current->refs.heightfields).push_back(named);
    } else if (current != nullptr && current->scanned && kind == 'M') {
      current->refs.macros.emplace_back(line);
    }
  }
  return cache;
}

bool keep_copy_hashes(const Tree& tree, ScanCache& cache, std::int64_t now_ns) {
  bool added = false;
  for (const TreeFile& file : tree.files) {
    bool hashed = file.fate == Fate::copied || file.fate == Fate::linked ||
                  (file.fate == Fate::unchanged && !file.is_scene);
    if (!hashed || file.hash_from_cache || !stamp_settled(file.stamp, now_ns)) continue;
    // The stamp was taken before the worker read the file: had the file
    // changed after it, the next run's stamp differs and the file is read.
    cache[file.rel] = {.stamp = file.stamp,
                       .content_hash = file.content_hash,
                       .refs = {},
                       .scanned = false,
                       .kept = true};
    added = true;
  }
  return added;
}

bool save_scan_cache(const std::string& destination, const ScanCache& cache) {
  std::string text = kHeader;
  for (const auto& [rel, file] : cache) {
    if (!file.kept || rel.find('\n') != std::string::npos) continue;
    const FileStamp& s = file.stamp;
    text += file.scanned ? "F " : "C ";
    text += std::to_string(s.size) + " " + std::to_string(s.modified_ns) + " " +
            std::to_string(s.changed_ns) + " " + std::to_string(s.inode) + " " +
            std::to_string(s.device) + " " + hex64(file.content_hash) + " " + rel + "\n";
    for (const NamedOnLine& i : file.refs.includes) {
      text += "I " + std::to_string(i.line) + " " + i.name + "\n";
    }
    for (const NamedOnLine& h : file.refs.heightfields) {
      text += "H " + std::to_string(h.line) + " " + h.name + "\n";
    }
    for (const std::string& m : file.refs.macros) text += "M " + m + "\n";
  }
  return write_whole_file(destination + "/" + kScanCacheName, text) == 0;
}
