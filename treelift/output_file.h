// Every file treelift writes in DST is first written under a temporary name
// beside its place and renamed there once complete, so an interrupted or
// failed write leaves nothing half-written, and what stood there before
// stays until the new file is whole. Folders are made on the way, and a
// folder that resolves outside DST (a link planted there) is refused: DST
// is the only place written.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "tree.h"

// Folders of DST already made and checked, shared by the workers.
struct FolderCache {
  std::mutex lock;
  std::set<std::string> ready;  // below DST; "" is DST itself
};

// Makes DST/<folder of rel> and checks that it lies in DST. Returns "" or
// the reason it cannot.
std::string prepare_folder(const Tree& tree, FolderCache& cache, const std::string& rel);

struct TemporaryOutput {
  std::string path;        // the temporary name
  std::string final_path;  // where it goes when complete
  int fd = -1;
  std::uint64_t inode = 0;  // the file's, which the rename keeps
};

// Creates the temporary file beside `final_path` with permission bits
// `mode`. Returns "" or the reason it cannot.
std::string create_temporary(TemporaryOutput& out, const std::string& final_path, unsigned mode);
// Closes and renames it into place. Returns "" or the reason it cannot (the
// temporary file is then removed).
std::string commit_temporary(TemporaryOutput& out);
// Removes the temporary file (after a failure).
void discard_temporary(TemporaryOutput& out);

// The text of errno for a failed step: "REASON".
std::string reason_of(int error_number);

// Writes all of `bytes` to `fd`, going on after an interrupted write.
bool write_all(int fd, std::string_view bytes);

// Removes every temporary file of this process not yet renamed into place,
// for a stop that ends the program at once, and keeps any more from being
// made or renamed: the program must end right after.
void remove_temporaries_in_progress();

// Writes `text` as the whole of `final_path` (mode 0644) through a
// temporary file beside it. Returns 0, or errno of the step that failed
// (the temporary file is then removed).
int write_whole_file(const std::string& final_path, std::string_view text);
