// Where hfinfo's outputs are written: into a new folder of its own beside
// the target, under the target's name (so that side files a format adds,
// .aux.xml or .hdr, get their right names), and moved over the target only
// when complete and read back. On any failure only that folder and what is
// in it (all of it written by this run) is removed: never the target, never
// a file this run did not create.
#pragma once

#include <string>

struct StagedOutput {
  std::string named;    // as the command line names it
  std::string target;   // the file to replace: `named`, or what its symlink leads to
  std::string folder;   // the target's folder
  std::string staging;  // the new folder beside the target; empty when written in place
  std::string path;     // the name to give GDAL
  bool committed = false;

  StagedOutput() = default;
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput();
};

// Checks that `named` may be written and makes its staging folder. Refused
// (InfoFailure, nothing made): the .hf file itself under any spelling GDAL
// takes (/vsigzip/, /vsisubfile/, ...), a network name, another of GDAL's
// virtual file systems (only /vsimem/ is written, in place), an existing
// target that is not a regular file (a device, a FIFO) or is read-only.
void stage_output(StagedOutput& output, const std::string& named, const std::string& hf_file);

// Moves every file of the staging folder beside the target, the target
// itself last, and removes the folder. Throws InfoFailure, leaving the
// targets that were not yet replaced as they were.
void commit_output(StagedOutput& output);
