// The import library reports some losses only to its logger: a material
// library that is missing, a material that is used but never defined. For
// one import, its warnings and errors are read here and those losses
// counted.
#pragma once

#include "losses.h"
#include "side_files.h"

namespace meshimport {

// Attached while it lives; the library logs nowhere else meanwhile.
struct LibraryLog {
  // side: where the model's files may come from, to tell a material
  // library that was refused from one that is missing.
  LibraryLog(Losses& losses, const SideFiles& side);
  ~LibraryLog();
  LibraryLog(const LibraryLog&) = delete;
  LibraryLog& operator=(const LibraryLog&) = delete;
};

// Counts the loss one logged line stands for, if any. A material library
// outside the model's folder (see side_files.h) is named instead; one that
// was refused when opened, and named then, is not counted again.
void count_logged_loss(const char* line, Losses& losses, const SideFiles& side = {});

}  // namespace meshimport
