// Text that a library under GDAL writes straight to the error stream (an
// HDF5 error stack, a netCDF DAP client's complaint) instead of through
// GDAL's messages. While a LibraryText lives, file descriptor 2 goes to an
// unnamed temporary file; when it ends, each line caught is passed on as
// "hfimport: FILE: LINE" (a warning of the program's, silenced by --quiet)
// and descriptor 2 is what it was. Where no temporary file can be made,
// nothing is caught and the text goes where it went.
#pragma once

#include <string>

#include "gdal_messages.h"

namespace hfimport {

class LibraryText {
 public:
  explicit LibraryText(const GdalMessages& messages);
  ~LibraryText();
  LibraryText(const LibraryText&) = delete;
  LibraryText& operator=(const LibraryText&) = delete;

 private:
  const GdalMessages& messages_;
  int saved_ = -1;   // descriptor 2 as it was
  int caught_ = -1;  // the temporary file
};

}  // namespace hfimport
