// The files a model names (an OBJ's material library, a glTF's buffers, the
// images of its materials) are strangers' choices: they are read only from
// the model's own folder and below, unless the user allows more, and only
// when they are regular files, so that a model cannot make the program read
// /etc/passwd, a device, or wait for ever on a named pipe.
#pragma once

#include <string>

#include "regular_file.h"

namespace meshimport {

struct SideFiles {
  std::string folder;          // the model's folder as named ("" for the current one)
  bool allow_outside = false;  // --allow-outside-paths
};

SideFiles side_files_of(const std::string& model_path, bool allow_outside);

enum class SideProblem {
  none,
  outside,      // outside the model's folder, not looked at
  not_regular,  // a FIFO, socket, device or folder
  not_found,
  failed,  // any other failure of the open
};

struct SideFile {
  regular_file::OpenedFile file;  // fd open when problem is none (owned by the caller)
  SideProblem problem = SideProblem::none;
};

// Whether a name the model gives may be read at all: inside the model's
// folder after resolving "..", "." and symlinks, or allowed.
bool may_read(const SideFiles& side, const std::string& path);

// Opens a file the model names, when it may be read and is a regular file.
SideFile open_side_file(const SideFiles& side, const std::string& path);

// The name as the model's folder sees it: without that folder in front.
std::string shown_name(const SideFiles& side, const std::string& path);

// "not read: outside the model's folder (--allow-outside-paths reads it)",
// "not read: not a regular file", and the like.
std::string problem_words(const SideFile& opened);

}  // namespace meshimport
