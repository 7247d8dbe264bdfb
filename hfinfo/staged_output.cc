#include "staged_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "gdal_network.h"
#include "hf_raster.h"
#include "regular_file.h"

namespace {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return !a.empty() && std::filesystem::equivalent(a, b, ignored);
}

// Whether `name`, or in a /vsi chain any tail of it that GDAL could take
// as a file name (after a "/", "," or ":"), is the .hf file.
bool names_the_file(const std::string& name, const std::string& hf_file) {
  if (name.rfind("/vsi", 0) != 0) return same_file(name, hf_file);
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (at > 0 && name[at - 1] != '/' && name[at - 1] != ',' && name[at - 1] != ':') continue;
    if (same_file(name.substr(at), hf_file)) return true;
  }
  return false;
}

std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> staged_files(const std::string& staging) {
  std::vector<std::string> names;
  // Closed however the listing ends (a name may not find memory).
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(staging.c_str()), &::closedir);
  if (folder == nullptr) return names;
  while (dirent* entry = ::readdir(folder.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// An existing file at `path` that may be replaced: a regular file that is
// not read-only. Returns the reason it may not, or "".
std::string replace_problem(const std::string& path, const std::string& hf_file) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? "" : std::strerror(errno);
  }
  if (!S_ISREG(status.st_mode)) return "not a regular file; nothing written";
  if ((status.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
    return "read-only; nothing written";
  }
  if (same_file(path, hf_file)) return "is the .hf file itself; nothing written";
  return "";
}

}  // namespace

StagedOutput::~StagedOutput() {
  if (staging.empty()) return;
  // Only what is in the folder this run made, all of it this run's; no
  // memory taken, as this may run because memory ran out.
  int folder = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    if (DIR* entries = ::fdopendir(folder)) {
      while (dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
          ::unlinkat(folder, entry->d_name, 0);
        }
      }
      ::closedir(entries);  // closes folder too
    } else {
      ::close(folder);
    }
  }
  ::rmdir(staging.c_str());
}

void stage_output(StagedOutput& output, const std::string& named, const std::string& hf_file) {
  output.named = named;
  if (names_the_file(named, hf_file)) {
    throw InfoFailure{named, "is the .hf file itself; nothing written"};
  }
  if (gdal_network::names_network(named)) {
    throw InfoFailure{named, "a network name; hfinfo writes only files on this machine"};
  }
  if (named.rfind("/vsimem/", 0) == 0) {  // GDAL's memory: nothing on disk to lose
    output.target = output.path = named;
    return;
  }
  if (named.rfind("/vsi", 0) == 0) {
    throw InfoFailure{named, "one of GDAL's virtual file systems; hfinfo writes only plain files"};
  }
  // A symlink stays; the file it leads to is what is replaced.
  output.target = named;
  struct stat status {};
  if (::lstat(named.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (::stat(named.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      throw InfoFailure{named, "not a regular file; nothing written"};
    }
    std::string resolved = regular_file::resolved_path(named);
    if (resolved.empty()) throw InfoFailure{named, "a symlink that leads nowhere; nothing written"};
    output.target = resolved;
  }
  std::string problem = replace_problem(output.target, hf_file);
  if (!problem.empty()) throw InfoFailure{named, problem};
  output.folder = folder_of(output.target);
  std::string pattern = output.folder + "/.hfinfo-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw InfoFailure{named, std::strerror(errno)};
  output.staging = pattern;
  output.path = output.staging + "/" + base_of(output.target);
}

void commit_output(StagedOutput& output) {
  if (output.staging.empty()) {
    output.committed = true;
    return;
  }
  std::string main_name = base_of(output.target);
  std::vector<std::string> names = staged_files(output.staging);
  // Side files first and the target last, each checked before any moves.
  std::stable_partition(names.begin(), names.end(),
                        [&](const std::string& name) { return name != main_name; });
  for (const std::string& name : names) {
    std::string destination = output.folder + "/" + name;
    std::string problem = replace_problem(destination, "");
    if (name == main_name) problem = replace_problem(output.target, "");
    if (!problem.empty()) throw InfoFailure{destination, problem};
  }
  struct stat old {};
  bool replaces = ::stat(output.target.c_str(), &old) == 0;
  for (const std::string& name : names) {
    std::string from = output.staging + "/" + name;
    std::string destination = output.folder + "/" + name;
    if (name == main_name && replaces) ::chmod(from.c_str(), old.st_mode & 07777);
    if (::rename(from.c_str(), destination.c_str()) != 0) {
      throw InfoFailure{destination, std::strerror(errno)};
    }
  }
  ::rmdir(output.staging.c_str());
  output.staging.clear();
  output.committed = true;
}
