#include "scene_scan.h"

#include <cctype>

namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void skip_blanks(std::string_view line, size_t& at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// Splits on spaces and tabs only, so a quoted name comes back with its quotes still attached.
std::string_view next_word(std::string_view line, size_t& at) {
  skip_blanks(line, at);
  size_t start = at;
  while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
  return line.substr(start, at - start);
}

// "#include \"name\"" and "#define NAME".
void scan_directive(std::string_view line, long number, SceneRefs& refs) {
  // Blanks are allowed on both sides of the directive name, so "#  include" is recognized.
  size_t at = 1;  // past '#'
  skip_blanks(line, at);
  size_t start = at;
  while (at < line.size() && is_word_char(line[at])) ++at;
  std::string_view directive = line.substr(start, at - start);
  skip_blanks(line, at);
  if (directive == "include") {
    if (at >= line.size() || line[at] != '"') return;
    size_t end = line.find('"', at + 1);
    // Only the quoted form is taken; an empty "" is ignored.
    if (end == std::string_view::npos || end == at + 1) return;
    refs.includes.push_back({std::string(line.substr(at + 1, end - at - 1)), number});
  } else if (directive == "define") {
    start = at;
    while (at < line.size() && is_word_char(line[at])) ++at;
    if (at > start) refs.macros.emplace_back(line.substr(start, at - start));
  }
}

// "heightfield SURFACE FILE" on one line, outside comments.
void scan_statements(std::string_view line, long number, SceneRefs& refs) {
  size_t at = 0;
  while (true) {
    std::string_view word = next_word(line, at);
    if (word.empty()) return;
    // Every blank-separated "heightfield" on the line counts. "heightfield png \"hf.png\"" records
    // hf.png, with the surface word skipped.
    if (word != "heightfield") continue;
    next_word(line, at);  // the surface
    std::string_view file = next_word(line, at);
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
      file = file.substr(1, file.size() - 2);
    }
    if (!file.empty()) refs.heightfields.push_back({std::string(file), number});
  }
}

void scan_line(std::string_view line, long number, SceneRefs& refs) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return;
  std::string_view rest = line.substr(first);
  if (rest[0] == '#') {
    scan_directive(rest, number, refs);
  } else if (rest.find("heightfield") != std::string_view::npos) {
    scan_statements(rest, number, refs);
  }
}

}  // namespace

SceneRefs scan_scene_text(std::string_view text) {
  SceneRefs refs;
  bool in_comment = false;
  long number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comments blanked out, so that a statement in one is not taken; most
    // lines hold none and are taken as they stand.
    std::string plain;
    if (!in_comment && line.find("/*") == std::string_view::npos) {
      scan_line(line, number, refs);
      continue;
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (in_comment) {
        // A comment's opening and closing pairs each become a single blank, and each character
        // inside becomes one.
        if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          in_comment = false;
          ++i;
        }
        plain += ' ';
      } else if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        in_comment = true;
        ++i;
        plain += ' ';
      } else {
        plain += line[i];
      }
    }
    scan_line(plain, number, refs);
  }
  return refs;
}

// Counts from 1. If the text has fewer lines, the result is empty.
std::vector<std::string> words_of_line(std::string_view text, long line) {
  size_t start = 0;
  for (long n = 1; n < line && start < text.size(); ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  size_t end = text.find('\n', start);
  std::string_view wanted = text.substr(start, end == std::string_view::npos ? end : end - start);
  std::vector<std::string> words;
  size_t i = 0;
  while (i < wanted.size()) {
    // Any non-word character separates words, so "#define A_1(x) x+2" gives define, A_1, x, x and
    // 2.
    if (!is_word_char(wanted[i])) {
      ++i;
      continue;
    }
    size_t from = i;
    while (i < wanted.size() && is_word_char(wanted[i])) ++i;
    words.emplace_back(wanted.substr(from, i - from));
  }
  return words;
}
