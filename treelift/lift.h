// One scene lifted into DST by scenelift's own code, called in-process,
// and one other file copied or linked there. Each output is written under
// a temporary name and renamed; a failure leaves no output.
#pragma once

#include <cstdint>
#include <string>

#include "output_file.h"
#include "tree.h"

struct FileOutcome {
  Fate fate = Fate::failed;
  std::string message;  // failed: "FILE, line N: message" or "FILE: reason"
  std::uint64_t output_size = 0;
  std::uint64_t output_inode = 0;
  std::uint64_t content_hash = 0;  // copies: the source's
};

struct LiftSettings {
  std::string preprocessor;  // non-empty: macro scenes are lifted from its output
};

FileOutcome lift_scene(const Tree& tree, std::size_t index, const LiftSettings& settings,
                       FolderCache& folders);

// Copies (or with `link`, hard-links where possible) a file that is not a
// scene, and gives its content hash. `skip_if` lets an unchanged file be
// left alone: when the source's hash equals `*skip_if`, nothing is written
// and the fate is `unchanged`.
FileOutcome copy_file(const Tree& tree, std::size_t index, bool link, const std::uint64_t* skip_if,
                      FolderCache& folders);

// scenelift's message for a file, as the summary shows it: the file below
// SRC for the name it was given, without the program's prefix and the
// blank before the line end. Exposed for the tests.
std::string summary_message(const std::string& message, const std::string& given_name,
                            const std::string& rel);
