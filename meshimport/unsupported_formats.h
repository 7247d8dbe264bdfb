// Files the library cannot read and says so in words that name its own
// internals or a wrong cause ("Failed to open file", "SDNA not found"): a
// look at the file's first bytes tells what it is, so that a line can say
// what is not supported.
#pragma once

#include <string>
#include <string_view>

namespace meshimport {

// How many of the file's first bytes the look needs.
constexpr std::size_t kFormatHeadBytes = 4096;

// The words after "meshimport: NAME: " that say which form of file is not
// supported, or "" when the file is none of those known. head: the file's
// first bytes (up to kFormatHeadBytes); path: its name, for the extension.
std::string unsupported_format(std::string_view head, const std::string& path);

// The first bytes of a regular file ("" for anything else).
std::string file_head(const std::string& path);

}  // namespace meshimport
