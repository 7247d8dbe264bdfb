/*
 * Tells from a file's first bytes and its extension whether it is a zipped AMF, a bare 3MF model
 * part or a pre-2.50 Blender file, and returns the sentence that says so; file_head supplies those
 * bytes from a regular file.
 */
#include "unsupported_formats.h"

#include <unistd.h>

#include <cctype>

#include "regular_file.h"

namespace meshimport {
namespace {

std::string extension_of(const std::string& path) {
  // Searching for the slash too keeps a dot in a folder name out: "v1.2/model" gives "" since '/'
  // is found last.
  std::string::size_type dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// "BLENDER", a pointer size ('_' or '-'), an endianness ('v' or 'V'), then
// three digits of the version: "249" for 2.49.
int blender_version(std::string_view head) {
  // Bytes 7 and 8 are the pointer size and endianness; 9 to 11 hold the version, so "BLENDER_v249"
  // gives 249.
  if (!starts_with(head, "BLENDER") || head.size() < 12) return -1;
  int version = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return -1;
    version = version * 10 + (head[i] - '0');
  }
  return version;
}

}  // namespace

std::string unsupported_format(std::string_view head, const std::string& path) {
  std::string extension = extension_of(path);
  bool zipped = starts_with(head, "PK\x03\x04");
  bool xml = head.find("<?xml") != std::string_view::npos || starts_with(head, "<");
  if (extension == "amf" && zipped)
    return "a zip-compressed AMF file is not supported (unzip it first)";
  // Any XML naming "<model" and "3dmanufacturing" counts, whatever its extension.
  if ((extension == "3mf" && !zipped && xml) ||
      (xml && head.find("<model") != std::string_view::npos &&
       head.find("3dmanufacturing") != std::string_view::npos))
    return "a bare 3MF model part is not supported (only the whole .3mf zip package is)";
  int version = blender_version(head);
  // 249 shows as "2.49": 249 / 100 = 2, 249 / 10 % 10 = 4, 249 % 10 = 9.
  if (version >= 0 && version < 250)
    return "Blender files older than 2.50 are not supported (this one is " +
           std::to_string(version / 100) + "." + std::to_string(version / 10 % 10) +
           std::to_string(version % 10) + ")";
  return "";
}

std::string file_head(const std::string& path) {
  regular_file::OpenedFile opened = regular_file::open_regular(path);
  if (opened.fd < 0) return "";
  std::string head(kFormatHeadBytes, '\0');
  ssize_t got = ::read(opened.fd, head.data(), head.size());
  ::close(opened.fd);
  // A failed read (-1) or an empty file leaves "".
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

}  // namespace meshimport
