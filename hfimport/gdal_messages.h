// GDAL's own messages during a run. Errors come back through the calls
// that fail; warnings are shown as "hfimport: FILE: warning: ..." unless
// --quiet, and a warning that means cells were lost or made up (a truncated
// or corrupt image, a short read) is kept, to end the run after the call.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "gdal_text.h"

namespace library_text {
class LibraryText;
}

namespace hfimport {

struct GdalMessages {
  std::string file;  // as named on the command line
  std::FILE* err = nullptr;
  bool quiet = false;
  std::string cells_lost;  // the first warning that means so, or ""
  library_text::LibraryText* caught =
      nullptr;  // text libraries wrote themselves, passed on after each read
};

// While it lives, GDAL's messages on this thread go to `messages`.
struct GdalMessageRoute {
  explicit GdalMessageRoute(GdalMessages& messages);
  ~GdalMessageRoute();
  GdalMessageRoute(const GdalMessageRoute&) = delete;
  GdalMessageRoute& operator=(const GdalMessageRoute&) = delete;
};

// Whether a message of GDAL's holds any of `phrases` (written in lower
// case), in whatever case GDAL words it.
bool mentions_any(std::string_view message, std::initializer_list<const char*> phrases);

// Whether a warning's text says that cells were lost or made up.
bool means_cells_lost(std::string_view warning);

// The message without a leading "FILE: " or "FILE, " that only repeats the
// file name.
using gdal_text::without_file_name;

// Sets the configuration under which GDAL reports damage as errors where it
// can (libjpeg's warnings), unless the user set it.
void report_damage_as_errors();

}  // namespace hfimport
