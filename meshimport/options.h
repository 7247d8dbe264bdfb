// The command line of meshimport: what each option sets, its default, and
// the usage and help texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace meshimport {

// 64 Mi pixels: 8192 x 8192, 192 MiB decoded.
constexpr std::uint64_t kDefaultMaxTexturePixels = std::uint64_t{64} << 20;

struct Options {
  bool reverse = false;         // corners of each polygon in reverse order
  bool flip_normals = false;    // normals negated
  bool no_normals = false;      // no normals written at all
  bool smooth_normals = false;  // smooth normals made for meshes without any
  bool triangulate = false;     // every polygon split into triangles
  bool quiet = false;           // no warnings on the error stream (errors stay)
  bool no_textures = false;     // material colours, textures left unread
  // Files a model names (textures, material libraries, buffers) read from
  // anywhere, not only from the model's folder and below.
  bool allow_outside_paths = false;
  std::string format;  // extension assumed for standard input or a pipe
  // Bytes the import may take; 0: a quarter of the physical memory (see
  // default_memory_limit), kNoMemoryLimit: none.
  std::uint64_t memory_limit = 0;
  int max_surfaces = 256;  // distinct surface colours at most
  // Pixels a texture may have; a larger one is not decoded.
  std::uint64_t max_texture_pixels = kDefaultMaxTexturePixels;
};

// The --memory-limit value "none".
constexpr std::uint64_t kNoMemoryLimit = UINT64_MAX;

enum class CommandKind { convert, help, version, usage_error };

struct CommandLine {
  CommandKind kind = CommandKind::usage_error;
  Options options;
  std::string file;  // "-" for standard input
  // For a usage error: what was wrong with a value, without the program
  // name; empty when the usage line says it all (unknown option, no file or
  // more than one).
  std::string problem;
};

// args are the arguments after the program name. Options may stand
// anywhere; those with a value take it as the next argument or after "="
// (--max-surfaces=64); "--" ends the options.
CommandLine parse_command_line(const std::vector<std::string>& args);

// A pixel count such as "67108864", "64M" or "1.5G" (powers of 1024), or
// "none" (UINT64_MAX). Returns false for anything else, and for 0.
bool parse_pixel_count(const std::string& text, std::uint64_t& pixels);

// A size such as "1073741824", "512M", "2G" or "1.5G" (K, M, G, T: powers
// of 1024), or "none". Returns false for anything else, and for 0.
bool parse_memory_size(const std::string& text, std::uint64_t& bytes);

// A quarter of the physical memory, or none where the system does not tell.
std::uint64_t default_memory_limit();

extern const char* const kUsageText;  // "usage: meshimport ...\n"
extern const char* const kHelpText;   // the usage line and what each option does

}  // namespace meshimport
