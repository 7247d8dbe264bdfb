// Only the header of a PLY file and, for OFF, its first line and the first
// face line are looked at; the library reads the rest.
#include "source_hints.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "fatal.h"

namespace meshimport {
namespace {

// Lines are read up to this length; longer ones are cut, which only a
// hostile file has where these looks go.
constexpr int kLineLength = 4096;

bool next_line(std::FILE* stream, std::string& line) {
  char buffer[kLineLength];
  if (std::fgets(buffer, sizeof buffer, stream) == nullptr) return false;
  line.assign(buffer);
  // The rest of a line longer than the buffer is skipped.
  if (!line.empty() && line.back() != '\n') {
    int c;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
    }
  }
  return true;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line.substr(0, line.find('#')));
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool is_colour_property(const std::string& name) {
  for (const char* colour :
       {"red", "green", "blue", "r", "g", "b", "diffuse_red", "diffuse_green", "diffuse_blue"})
    if (name == colour) return true;
  return false;
}

// A face element with a colour property.
bool ply_face_colours(std::FILE* stream) {
  std::string line, element;
  while (next_line(stream, line)) {
    std::vector<std::string> words = words_of(line);
    if (words.empty()) continue;
    if (words[0] == "end_header") return false;
    if (words[0] == "element" && words.size() > 1) element = words[1];
    if (words[0] == "property" && element == "face" && is_colour_property(words.back()))
      return true;
  }
  return false;
}

bool has_words(const std::string& line) {
  for (char c : line) {
    if (c == '#') return false;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

// OFF: the next line that is not blank or a comment.
bool next_words(std::FILE* stream, std::vector<std::string>& words) {
  std::string line;
  while (next_line(stream, line)) {
    words = words_of(line);
    if (!words.empty()) return true;
  }
  return false;
}

// A face line of OFF holds its corner count, the corners and then, when
// there is one, a colour (an index into a colour map, or 3 or 4 components).
bool off_face_colours(std::FILE* stream, std::vector<std::string> words) {
  words.erase(words.begin());  // the keyword; the counts may follow on its line
  if (words.empty() && !next_words(stream, words)) return false;
  unsigned long points = std::strtoul(words[0].c_str(), nullptr, 10);
  std::string line;
  for (unsigned long p = 0; p < points;)
    if (!next_line(stream, line))
      return false;
    else if (has_words(line))
      ++p;
  std::vector<std::string> face;
  if (!next_words(stream, face)) return false;
  unsigned long corners = std::strtoul(face[0].c_str(), nullptr, 10);
  return face.size() > corners + 1;
}

bool ends_with(const std::string& word, const char* tail) {
  std::size_t n = std::strlen(tail);
  return word.size() >= n && word.compare(word.size() - n, n, tail) == 0;
}

}  // namespace

SceneSource describe_stream(std::FILE* stream, const std::string& name) {
  SceneSource source{name, "", false, false, false};
  std::vector<std::string> words;
  if (!next_words(stream, words)) return source;
  if (words[0] == "ply") {
    source.unread_face_colours = ply_face_colours(stream);
  } else if (ends_with(words[0], "OFF")) {
    source.off_format = true;
    source.unread_face_colours = off_face_colours(stream, words);
  }
  return source;
}

SceneSource describe_file(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return SceneSource{path, "", false, false, false};
  // The file was read a moment ago; failing to open it now is a failure
  // like any other, not a reason to say less.
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr)
    throw Fatal{"meshimport: " + path + ": " + std::strerror(errno) + "\n", kStatusFailure};
  SceneSource source = describe_stream(stream, path);
  std::fclose(stream);
  return source;
}

SceneSource describe_bytes(const void* data, std::size_t size, const std::string& name) {
  if (size == 0) return SceneSource{name, "", false, false, false};
  std::FILE* stream = fmemopen(const_cast<void*>(data), size, "rb");
  if (stream == nullptr) return SceneSource{name, "", false, false, false};
  SceneSource source = describe_stream(stream, name);
  std::fclose(stream);
  return source;
}

}  // namespace meshimport
