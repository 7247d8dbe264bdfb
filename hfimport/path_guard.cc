#include "path_guard.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <cpl_vsi_virtual.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "regular_file.h"

namespace hfimport {

namespace {

struct PathState {
  std::mutex lock;
  bool scoped = false;               // in a run
  bool active = false;               // in a run that keeps reads to the folders
  std::vector<std::string> folders;  // resolved; reads below them pass
  std::string refused;
  bool refused_special = false;  // refused as a device, FIFO or socket
};

PathState& state() {
  static PathState* guard = new PathState;  // lives as long as the handler
  return *guard;
}

// GDAL's own data (projection tables, driver templates).
std::string gdal_data_folder() {
  const char* found = CPLFindFile("gdal", "header.dxf");
  if (found == nullptr) found = CPLFindFile("gdal", "gdalvrt.xsd");
  if (found == nullptr) return {};
  return regular_file::resolved_path(CPLGetPath(found));
}

// Files the library reads about the machine itself (memory and processor
// limits), never named by a raster's say-so alone: a raster that names
// them is still refused unless they are exactly these.
bool machine_file(const std::string& path) {
  return path == "/proc/self/cgroup" || path == "/proc/meminfo" || path == "/proc/cpuinfo" ||
         path.rfind("/sys/fs/cgroup/", 0) == 0;
}

// A FIFO would block the run, a device never end it: only regular files
// and folders are read, wherever they are.
bool special_file(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

std::string parent_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool passes(const char* path) {
  PathState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  if (path == nullptr || !guard.scoped) return true;
  std::string name = path;
  bool special = special_file(path);
  if (!special && !guard.active) return true;
  // A name that leads to nothing local (a URL, a driver's connection
  // string, a missing folder) cannot be read here: GDAL says so itself.
  if (!special && regular_file::resolved_path(name).empty() &&
      regular_file::resolved_path(parent_of(name)).empty()) {
    return true;
  }
  if (!special && machine_file(name)) return true;
  if (!special) {
    std::string resolved = regular_file::resolved_path(name);
    for (const std::string& folder : guard.folders) {
      if (resolved == folder || regular_file::stays_within(name, folder)) return true;
    }
  }
  if (guard.refused.empty()) {
    guard.refused = name;
    guard.refused_special = special;
  }
  return false;
}

// Stands in front of GDAL's default (local) file system.
class LocalGuard final : public VSIFilesystemHandler {
 public:
  explicit LocalGuard(VSIFilesystemHandler* local) : local_(local) {}
  ~LocalGuard() override { delete local_; }
  LocalGuard(const LocalGuard&) = delete;
  LocalGuard& operator=(const LocalGuard&) = delete;

  VSIVirtualHandle* Open(const char* path, const char* access, bool set_error,
                         CSLConstList options) override {
    bool reading = access == nullptr ||
                   (access[0] == 'r' && std::string(access).find('+') == std::string::npos);
    if (reading && !passes(path)) {
      errno = EACCES;
      if (set_error) VSIError(VSIE_FileError, "%s: outside the raster's folder, not read", path);
      return nullptr;
    }
    return local_->Open(path, access, set_error, options);
  }
  int Stat(const char* path, VSIStatBufL* status, int flags) override {
    return passes(path) ? local_->Stat(path, status, flags) : -1;
  }
  int Unlink(const char* path) override { return local_->Unlink(path); }
  int Mkdir(const char* path, long mode) override { return local_->Mkdir(path, mode); }
  int Rmdir(const char* path) override { return local_->Rmdir(path); }
  char** ReadDirEx(const char* path, int most) override {
    return passes(path) ? local_->ReadDirEx(path, most) : nullptr;
  }
  char** ReadDir(const char* path) override { return ReadDirEx(path, 0); }
  char** SiblingFiles(const char* path) override { return local_->SiblingFiles(path); }
  int Rename(const char* from, const char* to) override { return local_->Rename(from, to); }
  int IsCaseSensitive(const char* path) override { return local_->IsCaseSensitive(path); }
  GIntBig GetDiskFreeSpace(const char* path) override { return local_->GetDiskFreeSpace(path); }
  int SupportsSparseFiles(const char* path) override { return local_->SupportsSparseFiles(path); }
  char** GetFileMetadata(const char* path, const char* domain, CSLConstList options) override {
    return passes(path) ? local_->GetFileMetadata(path, domain, options) : nullptr;
  }
  bool IsLocal(const char* path) override { return local_->IsLocal(path); }

 private:
  VSIFilesystemHandler* local_;
};

void install_guard() {
  // The default handler is the one no prefix matches.
  VSIFilesystemHandler* local = VSIFileManager::GetHandler("/");
  if (local == nullptr || dynamic_cast<LocalGuard*>(local) != nullptr) return;
  VSIFileManager::InstallHandler("", new LocalGuard(local));
}

bool exists(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

std::string folder_of(const std::string& path) {
  std::string resolved = regular_file::resolved_path(path);
  if (resolved.empty()) return {};
  struct stat status {};
  if (::stat(resolved.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return resolved;
  std::string::size_type slash = resolved.find_last_of('/');
  return slash == 0 ? "/" : resolved.substr(0, slash);
}

}  // namespace

std::string raster_folder(const std::string& name) {
  if (exists(name)) return folder_of(name);
  if (name.find(':') == std::string::npos && name.rfind("/vsi", 0) != 0) {
    return regular_file::resolved_path(parent_of(name));  // a missing file: where it would be
  }
  // The first piece of the name that is a local file: from a "/", or after
  // a ",", ":" or quote, up to a quote, ":", "," or "/" or the end.
  auto starts = [&](std::size_t at) {
    return at == 0 || name[at] == '/' || name[at - 1] == ',' || name[at - 1] == ':' ||
           name[at - 1] == '"';
  };
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (!starts(at)) continue;
    for (std::size_t end = name.size(); end > at; --end) {
      if (end < name.size() && name[end] != '"' && name[end] != ':' && name[end] != ',' &&
          name[end] != '/') {
        continue;
      }
      std::string piece = name.substr(at, end - at);
      struct stat status {};
      if (::stat(piece.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return folder_of(piece);
    }
  }
  return {};
}

LocalPathScope::LocalPathScope(const std::string& folder, bool allow_outside) {
  static const bool installed = (install_guard(), true);
  (void)installed;
  std::string data = gdal_data_folder();
  PathState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  guard.refused.clear();
  guard.folders.clear();
  if (!folder.empty()) guard.folders.push_back(folder);
  if (!data.empty()) guard.folders.push_back(data);
  guard.scoped = true;
  guard.active = !allow_outside;
}

LocalPathScope::~LocalPathScope() {
  PathState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  guard.scoped = false;
  guard.active = false;
}

std::string refused_local_path(bool* special) {
  PathState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  if (special != nullptr) *special = guard.refused_special;
  return guard.scoped ? guard.refused : std::string();
}

}  // namespace hfimport
