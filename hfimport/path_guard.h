// What a raster names stays inside what the user gave. A raster can name
// other files as its sources (a VRT's SourceFilename, a header's data
// file): GDAL opens every local one through its default file system, and
// the guard stands in front of it for the length of a run. Only the named
// raster's own folder and below (after resolving ".." and symlinks) may be
// read, and GDAL's own data; anything else (an absolute path elsewhere,
// "../", a symlink leading out, a device, /proc) is refused and remembered,
// so that the run ends with a message naming it.
#pragma once

#include <string>

namespace hfimport {

// The folder a raster named on the command line lies in, resolved; "" when
// the name holds no local file (a URL: then no local file may be read at
// all). A driver's connection string (NETCDF:"a.nc":var) or a /vsi chain
// (/vsizip/a.zip/b.tif) counts by the local file it names.
std::string raster_folder(const std::string& name);

// For as long as it lives, local reads outside `folder` are refused
// (unless `allow_outside`), and so are devices, FIFOs and sockets
// anywhere. Forgets the paths refused before.
class LocalPathScope {
 public:
  LocalPathScope(const std::string& folder, bool allow_outside);
  ~LocalPathScope();
  LocalPathScope(const LocalPathScope&) = delete;
  LocalPathScope& operator=(const LocalPathScope&) = delete;
};

// The first local path refused in this scope, or ""; `special` (when
// given) says whether it was refused as a device, FIFO or socket.
std::string refused_local_path(bool* special = nullptr);

}  // namespace hfimport
