/*
 * Reads a whole scene statement by statement. read_scene takes each leading word and offers it in
 * turn to the view, light-and-surface and object readers. Each of those returns false without
 * taking anything when the word is not its own. The Reader helpers peek before they take, so a
 * failure reports the token at fault and its place. Definitions nest on open_groups, whose entry 0
 * is the top level and is never popped.
 */
#include "reader.h"

#include <set>

namespace {

const std::set<std::string>& keywords() {
  // Built once, on first use, and shared by every later call.
  static const std::set<std::string> words = {
      "eyep",     "lookp",    "up",       "fov",        "screen",    "resolution",  "samples",
      "contrast", "cutoff",   "jittered", "aperture",   "focaldist", "maxdepth",    "background",
      "outfile",  "light",    "surface",  "atmosphere", "sphere",    "triangle",    "poly",
      "cone",     "cylinder", "disc",     "box",        "plane",     "heightfield", "name",
      "end",      "object",   "texture",  "translate",  "rotate",    "scale",       "transform",
      "list",     "grid",     "endfile"};
  return words;
}

std::string shown(const Token& token) {
  return token.kind == TokenKind::end ? "the end of the input" : "'" + token.text + "'";
}

}  // namespace

bool is_keyword(const std::string& word) { return keywords().count(word) != 0; }

void Reader::fail(const std::string& text) { throw SceneError{scan.where(), text}; }

double Reader::number(const char* what) {
  // The token is only peeked, so on failure it is still unread and scan.where() points at it.
  const Token& token = scan.peek();
  if (token.kind != TokenKind::number)
    fail(std::string(what) + ": a number expected, not " + shown(token));
  return scan.take().value;
}

Vec3 Reader::vector(const char* what) {
  double x = number(what), y = number(what), z = number(what);
  return {x, y, z};
}

std::string Reader::name(const char* what) {
  const Token& token = scan.peek();
  if (token.kind != TokenKind::word)
    fail(std::string(what) + ": a name expected, not " + shown(token));
  return scan.take().text;
}

int Reader::numbers_up_to(int most, double* values) {
  // Stops at the first token that is not a number, or after `most`, and leaves that token for the
  // caller. Entries past the returned count are left unset.
  int count = 0;
  while (count < most && scan.peek().kind == TokenKind::number) values[count++] = scan.take().value;
  return count;
}

bool Reader::next_is_word(const char* word) {
  const Token& token = scan.peek();
  return token.kind == TokenKind::word && token.text == word;
}

void read_scene(ViewScanner& scan, Scene& scene, const std::string& folder) {
  Reader r{scan, scene, folder};
  for (;;) {
    const Token& token = scan.peek();
    if (token.kind == TokenKind::end) break;
    // A number cannot begin a statement. A word can, and it is taken before the families see it.
    if (token.kind == TokenKind::number)
      r.fail("a statement expected, not the number '" + token.text + "'");
    std::string word = scan.take().text;
    if (word == "endfile" || word == "list") continue;  // nothing to draw
    if (word == "grid") {
      // The grid's three numbers are read and dropped, since nothing of the grid is drawn.
      r.vector("grid");
      continue;
    }
    if (read_view_statement(r, word) || read_light_or_surface(r, word) ||
        read_object_statement(r, word)) {
      continue;
    }
    r.fail("unknown statement '" + word + "'");
  }
  // Entry 0 is the top level, so more than one entry means a definition still lacks its 'end'. The
  // innermost one is reported.
  if (r.open_groups.size() > 1) {
    const Group& open = r.group();
    throw SceneError{open.where, "the definition of " + open.name + " has no 'end'"};
  }
}
