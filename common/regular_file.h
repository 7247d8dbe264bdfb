// Opening a file that a user or another file named, on two conditions a
// converter run on strangers' files needs: only a regular file is ever
// opened (a FIFO, socket or device would block the run or never end), and a
// name that another file gave can be held to a folder (no absolute path, no
// "..", no symlink leading out of it).
//
// The check is made on the name, then again on what was opened: the file is
// opened by its resolved name with O_NOFOLLOW and O_NONBLOCK (so that a FIFO
// put there in between cannot block the open) and then fstat'ed.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace regular_file {

enum class OpenProblem {
  none,
  not_found,    // no such file, or a part of its path is missing
  not_regular,  // a FIFO, socket, device or folder
  failed,       // any other failure; error_number says which
};

struct OpenedFile {
  int fd = -1;  // owned by the caller, open for reading, blocking
  OpenProblem problem = OpenProblem::none;
  int error_number = 0;      // errno of the failed call
  long long size_bytes = 0;  // from fstat on the open file
};

// The name with every symlink, "." and ".." resolved; empty when a part of
// it does not exist (errno says why).
inline std::string resolved_path(const std::string& path) {
  // Freed however the copy ends (it may run out of memory).
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (resolved == nullptr) return {};
  return std::string(resolved.get());
}

// Whether `path` (already resolved) lies in `folder` (already resolved) or
// below it.
inline bool lies_within(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Whether the file that `path` names, after resolving it, is `folder` or
// lies below it. A name that does not resolve (missing) is judged by the
// folder it would be in, so that "../x.png" is outside even when missing.
inline bool stays_within(const std::string& path, const std::string& folder) {
  std::string root = resolved_path(folder);
  if (root.empty()) return false;
  std::string file = resolved_path(path);
  if (file.empty()) {
    std::string::size_type slash = path.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    file = resolved_path(parent);
    if (file.empty()) return false;
    return file == root || lies_within(file, root);
  }
  return lies_within(file, root);
}

inline OpenProblem problem_of(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR ? OpenProblem::not_found
                                                           : OpenProblem::failed;
}

// Opens `path` for reading when it is a regular file, following symlinks in
// the name the user gave but refusing anything that is not a regular file,
// at once and without blocking.
inline OpenedFile open_regular(const std::string& path) {
  OpenedFile opened;
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    opened.error_number = errno;
    opened.problem = problem_of(errno);
    return opened;
  }
  if (!S_ISREG(before.st_mode)) {
    opened.problem = OpenProblem::not_regular;
    return opened;
  }
  std::string resolved = resolved_path(path);
  if (resolved.empty()) {
    opened.error_number = errno;
    opened.problem = problem_of(errno);
    return opened;
  }
  int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opened.error_number = errno;
    opened.problem = errno == ELOOP ? OpenProblem::not_regular : problem_of(errno);
    return opened;
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode)) {
    opened.error_number = errno;
    opened.problem = OpenProblem::not_regular;
    ::close(fd);
    return opened;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  opened.fd = fd;
  opened.size_bytes = static_cast<long long>(after.st_size);
  return opened;
}

// The words for a problem, for messages: "not a regular file", or
// strerror's text.
inline std::string problem_text(const OpenedFile& opened) {
  if (opened.problem == OpenProblem::not_regular) return "not a regular file";
  return std::strerror(opened.error_number);
}
}  // namespace regular_file
