// Words and numbers of the current syntax, one at a time, over the lines
// the preprocessor hands on. Comments ("/* ... */", also across lines) are
// skipped; a superquadric written inside one is reported as not shown.
#pragma once

#include <string>

#include "scene.h"
#include "source_lines.h"

enum class TokenKind { word, number, end };

struct Token {
  TokenKind kind = TokenKind::end;
  std::string text;
  double value = 0;
  SourceRef where;
};

struct ViewScanner {
  explicit ViewScanner(LineSource& lines, Scene& scene) : lines_(lines), scene_(scene) {}

  // The next token, without taking it.
  const Token& peek();
  // Takes the next token.
  Token take();
  // The place of the last token taken or looked at (for messages).
  SourceRef where() const { return last_; }

 private:
  LineSource& lines_;
  Scene& scene_;
  std::string line_;
  std::size_t at_ = 0;
  bool have_line_ = false;
  bool in_comment_ = false;
  std::string comment_;  // the start of the open comment's text
  SourceRef comment_where_;
  SourceRef line_where_;
  SourceRef last_;
  Token ahead_;
  bool have_ahead_ = false;

  void read_token(Token& token);
  void end_comment();
};

// `text` as a number when the whole of it is one; a name never starts
// with a digit, a sign or a point.
bool number_of(const std::string& text, double& value);
