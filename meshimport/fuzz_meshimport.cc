// libFuzzer entry: the whole import of any bytes as a mesh file, from
// memory, and the writing of whatever the library accepts. The first byte
// chooses the format the library assumes when the content does not tell
// (its low two bits: OBJ, PLY, STL, OFF) and the options (the next five
// bits, and the last for a palette of two surfaces); the rest is the file.
// The run must end with a status, never crash, hang or leak. The bytes are
// read through the program's own I/O, which stops a reader stuck at the end
// of the file as in the program; fuzz/run.sh sets the memory cap.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "meshimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const hints[] = {"obj", "ply", "stl", "off"};
  std::uint8_t choice = data[0];
  meshimport::Options options;
  options.reverse = (choice & 0x04) != 0;
  options.flip_normals = (choice & 0x08) != 0;
  options.no_normals = (choice & 0x10) != 0;
  options.smooth_normals = (choice & 0x20) != 0;
  options.triangulate = (choice & 0x40) != 0;
  if ((choice & 0x80) != 0) options.max_surfaces = 2;
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  if (out != nullptr && err != nullptr)
    meshimport::convert_memory(data + 1, size - 1, hints[choice & 3], "fuzz", options, out, err);
  for (std::FILE* stream : {out, err})
    if (stream != nullptr) std::fclose(stream);
  return 0;
}
