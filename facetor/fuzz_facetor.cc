// libFuzzer entry: any bytes as a mesh. An optional leading 'r' selects the
// reversed corner order; the rest is the geometry text, then optionally '#'
// and the normal text, then optionally '#' and the colour text (an empty
// part means that file is absent). The conversion must end with a status,
// never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "facetor.h"

namespace {

std::string_view next_part(std::string_view& rest) {
  std::size_t end = rest.find('#');
  std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  bool reverse_order = !rest.empty() && rest.front() == 'r';
  if (reverse_order) rest.remove_prefix(1);
  facetor::MeshFiles files;
  files.geometry = input_from_text(next_part(rest));
  std::string_view normals = next_part(rest);
  std::string_view colours = next_part(rest);
  if (!normals.empty()) files.normals = input_from_text(normals);
  if (!colours.empty()) files.colours = input_from_text(colours);
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  if (out != nullptr && err != nullptr) facetor::convert_mesh(files, reverse_order, out, err);
  for (std::FILE* stream : {out, err})
    if (stream != nullptr) std::fclose(stream);
  return 0;
}
