// What the command line names, made ready for the import library. A
// regular file is read by the library from its path, so that the files
// beside it (an OBJ's materials, a glTF's buffers) are found. Anything
// else that can be read (a named pipe, standard input, /dev/stdin, a
// process substitution) is read once into memory first, since the library
// opens a file more than once and a pipe gives its bytes only once.
#pragma once

#include <string>

namespace meshimport {

struct MeshInput {
  std::string name;  // for messages: as given, "stdin" for "-"
  std::string path;  // what the library is asked to read
  bool in_memory = false;
  std::string bytes;  // the content, when in memory
};

// Opens what path names ("-": standard input); format is the extension the
// library assumes for content read into memory ("" to let the content
// tell). Returns the complete error message ("meshimport: NAME: REASON\n",
// the system's reason), or "" with input made ready.
std::string open_mesh_input(const std::string& path, const std::string& format, MeshInput& input);

// The library's name for content in memory: name, with ".format" after it
// when a format is given.
std::string memory_path(const std::string& name, const std::string& format);

}  // namespace meshimport
