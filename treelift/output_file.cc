#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string reason_of(int error_number) { return std::strerror(error_number); }

std::string prepare_folder(const Tree& tree, FolderCache& cache, const std::string& rel) {
  size_t slash = rel.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash);
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.ready.count(folder) != 0) return "";
  fs::path path = folder.empty() ? fs::path(tree.destination) : fs::path(tree.destination) / folder;
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return "cannot make folder " + path.string() + ": " + error.message();
  fs::path real = fs::canonical(path, error);
  if (error) return "cannot resolve folder " + path.string() + ": " + error.message();
  fs::path inside = real.lexically_relative(tree.destination_real);
  std::string relative = inside.generic_string();
  if (inside.empty() || relative == ".." || relative.starts_with("../")) {
    return "folder " + path.string() + " leads outside DST, not written";
  }
  cache.ready.insert(folder);
  return "";
}

namespace {

// The temporary files of this process not yet renamed or removed. A signal
// reaches the process, not a run, so the list is the process's.
struct InProgress {
  std::mutex lock;
  std::set<std::string> paths;
};

InProgress& in_progress() {
  static InProgress* list = new InProgress;  // never destroyed: a stop may come at exit
  return *list;
}

// A new file beside `final_path`, hidden, with a name no other run takes,
// listed as in progress from the moment it exists.
int make_temporary(const std::string& final_path, std::string& path) {
  size_t slash = final_path.rfind('/');
  path = final_path.substr(0, slash + 1) + "." + final_path.substr(slash + 1) + ".treelift-XXXXXX";
  InProgress& list = in_progress();
  std::lock_guard<std::mutex> hold(list.lock);
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return fd;
  try {
    list.paths.insert(path);
  } catch (...) {  // out of memory: the file would not be found by a stop
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  return fd;
}

// The file was renamed into place or removed.
void forget_temporary(const std::string& path) {
  InProgress& list = in_progress();
  std::lock_guard<std::mutex> hold(list.lock);
  list.paths.erase(path);
}

}  // namespace

void remove_temporaries_in_progress() {
  InProgress& list = in_progress();
  list.lock.lock();  // held: no file is made or renamed after this
  for (const std::string& path : list.paths) ::unlink(path.c_str());
  list.paths.clear();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

int write_whole_file(const std::string& final_path, std::string_view text) {
  std::string temporary;
  int fd = make_temporary(final_path, temporary);
  if (fd < 0) return errno;
  ::fchmod(fd, 0644);
  int error = write_all(fd, text) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), final_path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  forget_temporary(temporary);
  return error;
}

std::string create_temporary(TemporaryOutput& out, const std::string& final_path, unsigned mode) {
  out.final_path = final_path;
  out.fd = make_temporary(final_path, out.path);
  if (out.fd < 0) return "cannot create " + final_path + ": " + reason_of(errno);
  // The source's permissions, always readable and writable by the owner.
  ::fchmod(out.fd, (mode & 0777) | 0600);
  struct stat st;
  if (::fstat(out.fd, &st) == 0) out.inode = static_cast<std::uint64_t>(st.st_ino);
  return "";
}

std::string commit_temporary(TemporaryOutput& out) {
  int fd = out.fd;
  out.fd = -1;
  std::string why;
  if ((fd >= 0 && ::close(fd) != 0) || std::rename(out.path.c_str(), out.final_path.c_str()) != 0) {
    why = "cannot write " + out.final_path + ": " + reason_of(errno);
    ::unlink(out.path.c_str());
  }
  forget_temporary(out.path);
  return why;
}

void discard_temporary(TemporaryOutput& out) {
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
  if (out.path.empty()) return;
  ::unlink(out.path.c_str());
  forget_temporary(out.path);
}
