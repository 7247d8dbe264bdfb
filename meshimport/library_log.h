// The import library reports some losses only to its logger: a material
// library that is missing, a material that is used but never defined. For
// one import, its warnings and errors are read here and those losses
// counted.
#pragma once

#include "losses.h"

namespace meshimport {

// Attached while it lives; the library logs nowhere else meanwhile.
struct LibraryLog {
  explicit LibraryLog(Losses& losses);
  ~LibraryLog();
  LibraryLog(const LibraryLog&) = delete;
  LibraryLog& operator=(const LibraryLog&) = delete;
};

// Counts the loss one logged line stands for, if any.
void count_logged_loss(const char* line, Losses& losses);

}  // namespace meshimport
