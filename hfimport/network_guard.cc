#include "network_guard.h"

#include "gdal_network.h"

#include <cpl_http.h>
#include <cpl_vsi.h>
#include <cpl_vsi_virtual.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <vector>

namespace hfimport {

namespace {

// GDAL's network file systems; any other prefix whose handler says it is
// not local is guarded too.
using gdal_network::kPrefixes;

struct GuardState {
  std::mutex lock;
  std::vector<std::string> allowed;  // the named path as GDAL may spell it
  std::string refused;               // the first path refused
};

GuardState& state() {
  static GuardState* guard = new GuardState;  // lives as long as the handlers
  return *guard;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The named path itself, a path inside it (the archive of /vsizip//vsicurl/
// ...), or one of its side files (same name up to the extension).
bool allowed(std::string_view path) {
  GuardState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  for (const std::string& named : guard.allowed) {
    if (named.find(path) != std::string::npos) return true;
    std::size_t slash = named.rfind('/');
    std::size_t dot = named.rfind('.');
    std::size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? dot
                           : named.size();
    if (path.substr(0, stem) == std::string_view(named).substr(0, stem)) return true;
  }
  return false;
}

void refuse(std::string_view path) {
  GuardState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  if (guard.refused.empty()) guard.refused = path;
}

bool pass(const char* path) {
  if (path != nullptr && allowed(path)) return true;
  refuse(path != nullptr ? path : "");
  errno = EACCES;
  return false;
}

// Stands in front of one network file system: what the run may read goes
// through to it, the rest is refused before it can connect.
class NetworkGuard final : public VSIFilesystemHandler {
 public:
  explicit NetworkGuard(VSIFilesystemHandler* network) : network_(network) {}
  ~NetworkGuard() override { delete network_; }
  NetworkGuard(const NetworkGuard&) = delete;
  NetworkGuard& operator=(const NetworkGuard&) = delete;

  VSIVirtualHandle* Open(const char* path, const char* access, bool set_error,
                         CSLConstList options) override {
    if (!pass(path)) {
      if (set_error) VSIError(VSIE_FileError, "%s: a network path, not read", path);
      return nullptr;
    }
    return network_->Open(path, access, set_error, options);
  }
  int Stat(const char* path, VSIStatBufL* status, int flags) override {
    return pass(path) ? network_->Stat(path, status, flags) : -1;
  }
  char** ReadDirEx(const char* path, int most) override {
    return pass(path) ? network_->ReadDirEx(path, most) : nullptr;
  }
  char** ReadDir(const char* path) override { return ReadDirEx(path, 0); }
  char** SiblingFiles(const char* path) override {
    return pass(path) ? network_->SiblingFiles(path) : nullptr;
  }
  char** GetFileMetadata(const char* path, const char* domain, CSLConstList options) override {
    return pass(path) ? network_->GetFileMetadata(path, domain, options) : nullptr;
  }
  const char* GetActualURL(const char* path) override {
    return pass(path) ? network_->GetActualURL(path) : nullptr;
  }
  char* GetSignedURL(const char* path, CSLConstList options) override {
    return pass(path) ? network_->GetSignedURL(path, options) : nullptr;
  }
  int HasOptimizedReadMultiRange(const char* path) override {
    return network_->HasOptimizedReadMultiRange(path);
  }
  std::string GetStreamingFilename(const std::string& path) const override {
    return network_->GetStreamingFilename(path);
  }
  const char* GetOptions() override { return network_->GetOptions(); }
  bool IsLocal(const char*) override { return false; }

 private:
  VSIFilesystemHandler* network_;
};

// GDAL's HTTP fetch, refused for every URL while no network is allowed.
CPLHTTPResult* refuse_fetch(const char* url, CSLConstList, GDALProgressFunc, void*,
                            CPLHTTPFetchWriteFunc, void*, void*) {
  refuse(url != nullptr ? url : "");
  auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
  result->pszErrBuf = CPLStrdup("a network path, not read");
  return result;
}

// The scheme, host and path of the first URL in `text` (a URL, or a
// driver's connection string holding one), without its query; "" for none.
std::string url_base(std::string_view text) {
  std::string lower = lowercase(text);
  std::size_t start = std::string::npos;
  for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"}) {
    start = std::min(start, lower.find(scheme));
  }
  if (start == std::string::npos) return "";
  std::size_t end = lower.find_first_of("?\" ", start);
  return lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether a fetch of `url` is of the raster named on the command line:
// the same URL up to its query (a web service's requests vary the query).
bool allowed_fetch(const char* url) {
  if (url == nullptr) return false;
  std::string base = url_base(url);
  if (allowed(url)) return true;
  GuardState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  for (const std::string& named : guard.allowed) {
    if (!base.empty() && url_base(named) == base) return true;
  }
  return false;
}

// Every thread's fetches go through here (GDAL's worker threads too, not
// only the one that imports): the named raster's are made, any other is
// refused as without the network. GDAL's multi-fetch is the one way to
// fetch that does not come back here; a writer of the caller's gets the
// body at the end.
CPLHTTPResult* guarded_fetch(const char* url, CSLConstList options, GDALProgressFunc progress,
                             void* progress_data, CPLHTTPFetchWriteFunc write, void* write_data,
                             void* user_data) {
  if (!allowed_fetch(url)) {
    return refuse_fetch(url, options, progress, progress_data, write, write_data, user_data);
  }
  CPLHTTPResult** results = CPLHTTPMultiFetch(&url, 1, 1, options);
  if (results == nullptr) return nullptr;
  CPLHTTPResult* result = results[0];
  CPLFree(results);
  if (result != nullptr && write != nullptr && result->nDataLen > 0) {
    write(result->pabyData, 1, static_cast<size_t>(result->nDataLen), write_data);
    CPLFree(result->pabyData);
    result->pabyData = nullptr;
    result->nDataLen = result->nDataAlloc = 0;
  }
  if (result != nullptr && progress != nullptr) progress(1.0, "", progress_data);
  return result;
}

bool is_guarded_prefix(const std::string& prefix) {
  for (const char* network : kPrefixes) {
    if (prefix == network) return true;
  }
  VSIFilesystemHandler* handler = VSIFileManager::GetHandler(prefix.c_str());
  return handler != nullptr && !handler->IsLocal(prefix.c_str());
}

void install_guards() {
  char** prefixes = VSIFileManager::GetPrefixes();
  for (char** prefix = prefixes; prefix != nullptr && *prefix != nullptr; ++prefix) {
    std::string name = *prefix;
    if (!is_guarded_prefix(name)) continue;
    VSIFilesystemHandler* network = VSIFileManager::GetHandler(name.c_str());
    if (network == nullptr || dynamic_cast<NetworkGuard*>(network) != nullptr) continue;
    VSIFileManager::InstallHandler(name, new NetworkGuard(network));
  }
  CSLDestroy(prefixes);
}

}  // namespace

bool is_network_path(const std::string& name) {
  std::string lower = lowercase(name);
  for (const char* prefix : kPrefixes) {
    if (lower.find(prefix) != std::string::npos) return true;
  }
  for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"}) {
    if (lower.find(scheme) != std::string::npos) return true;
  }
  return false;
}

void guard_network(const std::string& allowed_path) {
  static const bool installed = (install_guards(), true);
  (void)installed;
  GuardState& guard = state();
  {
    std::lock_guard<std::mutex> hold(guard.lock);
    guard.allowed.clear();
    guard.refused.clear();
    if (!allowed_path.empty()) {
      guard.allowed.push_back(allowed_path);
      std::string lower = lowercase(allowed_path);
      if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
          lower.rfind("ftp://", 0) == 0) {
        guard.allowed.push_back("/vsicurl/" + allowed_path);  // as GDAL opens a URL
      }
    }
  }
  // A driver that speaks a web protocol fetches what the named raster
  // points at: nothing without the network, and with it only the named
  // raster's own URL, on whichever thread of GDAL's asks.
  CPLHTTPSetFetchCallback(allowed_path.empty() ? refuse_fetch : guarded_fetch, nullptr);
}

std::string source_refusal(const std::string& source, bool fetched) {
  if (fetched) {
    return "it names " + source +
           "; with --allow-network only the raster named on the command line is fetched, not the "
           "sources it names";
  }
  std::string lower = lowercase(source);
  // Drivers that reach a server of their own: databases and web services.
  constexpr const char* kServers[] = {
      "pg:",  "postgresql:", "mysql:",  "oci:",    "odbc:",   "mssql:", "mongodb",
      "wms:", "wcs:",        "wmts:",   "daas:",   "eeda:",   "eedai:", "plmosaic:",
      "ngw:", "rasterlite:", "ogcapi:", "stacit:", "stacta:", "dods:"};
  for (const char* server : kServers) {
    if (lower.rfind(server, 0) == 0) {
      return "it names " + source + ", a server's connection string; not read";
    }
  }
  if (is_network_path(source) || lower.find("://") != std::string::npos) {
    return "it names a network path (" + source +
           "); a raster's sources are never read from the network, only a raster named on the "
           "command line with --allow-network";
  }
  return "";
}

std::string refused_network_path() {
  GuardState& guard = state();
  std::lock_guard<std::mutex> hold(guard.lock);
  return guard.refused;
}

}  // namespace hfimport
