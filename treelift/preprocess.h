// The system's C preprocessor, for scenes that need their macros expanded
// before they parse. It is started directly with an argument vector (no
// shell), its output read through a pipe.
#pragma once

#include <string>

// The preprocessor's path: "cpp" found on PATH, or "" when there is none.
std::string find_preprocessor();

// Runs `cpp` on the file at `path`: its includes are read relative to the
// file, no macros are predefined, comments are kept and no line markers
// written. Returns "" with the text in `text`, or what went wrong.
std::string preprocess_file(const std::string& cpp, const std::string& path, std::string& text);
