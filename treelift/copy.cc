// The files that are not scenes: copied, or hard-linked, into DST.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "content_hash.h"
#include "lift.h"

namespace {

// Copies the bytes of `from` into the temporary file, hashing them on the
// way: the hash is of the bytes copied, even if the file changes meanwhile.
// "" or the reason.
std::string copy_bytes(const std::string& from, TemporaryOutput& to, std::uint64_t& size,
                       std::uint64_t& hash) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "cannot be read: " + reason_of(errno);
  auto block = std::make_unique_for_overwrite<char[]>(kHashBlock);
  ContentHash h;
  size = 0;
  std::string problem;
  while (true) {
    ssize_t got = read_block(in, block.get(), kHashBlock);
    if (got < 0) {
      problem = "cannot be read: " + reason_of(errno);
      break;
    }
    std::string_view bytes(block.get(), static_cast<size_t>(got));
    hash_bytes(h, bytes);
    if (!write_all(to.fd, bytes)) {
      problem = "cannot write " + to.final_path + ": " + reason_of(errno);
      break;
    }
    size += bytes.size();
    if (bytes.size() < kHashBlock) break;
  }
  ::close(in);
  hash = hash_value(h);
  return problem;
}

// A hard link under a temporary name, renamed into place. False when the
// file system will not link (another device, no links): the caller copies.
bool link_into_place(const std::string& from, const std::string& final_path) {
  size_t slash = final_path.rfind('/');
  std::string temporary =
      final_path.substr(0, slash + 1) + "." + final_path.substr(slash + 1) + ".treelift-link";
  ::unlink(temporary.c_str());  // one of ours left by a run that was killed
  if (::link(from.c_str(), temporary.c_str()) != 0) return false;
  if (std::rename(temporary.c_str(), final_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

FileOutcome copy_file(const Tree& tree, std::size_t index, bool link, const std::uint64_t* skip_if,
                      FolderCache& folders) {
  const TreeFile& file = tree.files[index];
  FileOutcome outcome;
  std::string from = source_path(tree, file.rel);
  // A copy hashes what it copies; the file is read first only to see
  // whether it changed, or for a link, which reads nothing.
  if ((skip_if != nullptr || link) && !hash_file(from, outcome.content_hash)) {
    outcome.message = file.rel + ": cannot be read: " + reason_of(errno);
    return outcome;
  }
  if (skip_if != nullptr && *skip_if == outcome.content_hash) {
    outcome.fate = Fate::unchanged;
    return outcome;
  }
  std::string problem = prepare_folder(tree, folders, file.rel);
  if (!problem.empty()) {
    outcome.message = file.rel + ": " + problem;
    return outcome;
  }
  std::string final_path = destination_path(tree, file.rel);
  if (link && link_into_place(from, final_path)) {
    outcome.fate = Fate::linked;
    outcome.output_size = file.size;
    outcome.output_inode = file.stamp.inode;  // a link is the source's file
    return outcome;
  }
  TemporaryOutput temporary;
  problem = create_temporary(temporary, final_path, file.mode);
  if (problem.empty()) {
    problem = copy_bytes(from, temporary, outcome.output_size, outcome.content_hash);
  }
  if (problem.empty()) problem = commit_temporary(temporary);
  if (!problem.empty()) {
    discard_temporary(temporary);
    outcome.message = file.rel + ": " + problem;
    return outcome;
  }
  outcome.fate = Fate::copied;
  outcome.output_inode = temporary.inode;
  return outcome;
}
