// What treelift knows of the files of one tree, from the walk to the
// summary: each file's place, whether it is a scene, what it includes, its
// fate and its message, and the warnings found on the way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Fate {
  pending,    // not done yet (or the run was interrupted before it)
  lifted,     // translated line for line
  flattened,  // translated from the C preprocessor's output
  unchanged,  // the output in DST is up to date
  copied,
  linked,  // hard-linked instead of copied
  failed,
};

const char* fate_name(Fate fate);

// What stat says of a file; an equal stamp means the file was not written.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

struct TreeFile {
  std::string rel;  // path below SRC, '/'-separated
  bool is_scene = false;
  bool named_scene = false;  // by a --scenes pattern, not only as an include
  std::uint64_t size = 0;
  FileStamp stamp;
  unsigned mode = 0644;                 // permission bits of the source
  std::vector<std::size_t> includes;    // files of the tree it #includes
  std::vector<std::string> unresolved;  // #include names that lead nowhere in the tree
  bool includes_outside = false;        // one of them leaves SRC
  std::vector<std::string> macros;      // names it #defines
  std::uint64_t content_hash = 0;       // scenes: of the file; copies: from the cache or a worker
  bool hash_from_cache = false;         // copies: content_hash came from the scan cache
  std::uint64_t key = 0;                // scenes: of the file and all it includes
  Fate fate = Fate::pending;
  std::string message;          // failed: "FILE, line N: message" or "FILE: reason"
  std::string preview;          // a preview page written beside the output, below DST
  std::string preview_problem;  // why its preview could not be written
};

struct Warning {
  std::string file;  // below SRC
  std::string text;
};

struct Tree {
  std::string source;            // SRC as given
  std::string destination;       // DST as given
  std::string source_real;       // canonical SRC
  std::string destination_real;  // canonical DST (made when missing)
  std::vector<TreeFile> files;   // sorted by rel
  std::vector<Warning> warnings;
};

// The folder part of a path below SRC ("" at the top) and the name in it.
std::string_view folder_of(std::string_view rel);
std::string_view name_in_folder(std::string_view rel);

// SRC/rel and DST/rel.
std::string source_path(const Tree& tree, const std::string& rel);
std::string destination_path(const Tree& tree, const std::string& rel);
