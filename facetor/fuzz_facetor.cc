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

// A stream over text; an empty text still gives a readable empty stream.
std::FILE* open_text(std::string_view text) {
  static char blank[] = " ";
  if (text.empty()) return fmemopen(blank, 1, "rb");
  return fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
}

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
  std::string_view geometry = next_part(rest);
  std::string_view normals = next_part(rest);
  std::string_view colours = next_part(rest);
  std::FILE* geom = open_text(geometry);
  std::FILE* vnorm = normals.empty() ? nullptr : open_text(normals);
  std::FILE* ipcol = colours.empty() ? nullptr : open_text(colours);
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  if (geom != nullptr && out != nullptr && err != nullptr)
    facetor::convert_mesh(geom, vnorm, ipcol, reverse_order, out, err);
  for (std::FILE* stream : {geom, vnorm, ipcol, out, err})
    if (stream != nullptr) std::fclose(stream);
  return 0;
}
