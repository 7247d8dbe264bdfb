#include "scanner.h"

#include <charconv>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }

// Whether "/*" starts at `at` (tested a character at a time: this runs for
// every character of the scene).
bool opens_comment(const std::string& line, std::size_t at) {
  return line[at] == '/' && at + 1 < line.size() && line[at + 1] == '*';
}

}  // namespace

bool number_of(const std::string& text, double& value) {
  if (text.empty()) return false;
  char c = text[0];
  if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
  // std::from_chars does not accept a leading '+', so it is skipped. A lone "+" then leaves
  // nothing and is not a number.
  const char* begin = text.data() + (c == '+' ? 1 : 0);
  const char* end = text.data() + text.size();
  if (begin == end) return false;
  auto [stop, error] = std::from_chars(begin, end, value);
  // The whole text must be used, so "1.5x" is a word.
  return error == std::errc() && stop == end;
}

const Token& ViewScanner::peek() {
  if (!have_ahead_) {
    read_token(ahead_);
    have_ahead_ = true;
  }
  // Every peek records the token's place, so where() follows the token last looked at as well as
  // the one last taken.
  last_ = ahead_.where;
  return ahead_;
}

Token ViewScanner::take() {
  peek();
  // peek has filled ahead_ if needed. Clearing the flag makes the next peek overwrite the
  // moved-from token.
  have_ahead_ = false;
  return std::move(ahead_);
}

// What a finished comment leaves: a superquadric kept as a comment is
// counted and listed as not shown.
void ViewScanner::end_comment() {
  std::size_t k = 0;
  while (k < comment_.size() && is_blank(comment_[k])) ++k;
  if (comment_.compare(k, 7, "superq ") == 0 || comment_.compare(k, 7, "superq\t") == 0) {
    ++scene_.primitive_counts["superq"];
    scene_.not_shown.push_back(
        {comment_where_, "superquadric (written inside a comment; no translation exists)"});
  }
  comment_.clear();
}

void ViewScanner::read_token(Token& token) {
  for (;;) {
    if (!have_line_ || at_ >= line_.size()) {
      // A space stands in for the line break, so words on separate comment lines stay apart.
      if (in_comment_ && have_line_ && comment_.size() < 64) comment_ += ' ';
      if (!lines_.next(line_, line_where_)) {
        token = Token{TokenKind::end, {}, 0, line_where_};
        if (in_comment_) throw SceneError{comment_where_, "a comment that is never closed"};
        return;
      }
      have_line_ = true;
      at_ = 0;
    }
    if (in_comment_) {
      std::size_t close = line_.find("*/", at_);
      std::size_t stop = close == std::string::npos ? line_.size() : close;
      // Only about the first 64 characters are kept, which is enough for the check in end_comment.
      if (comment_.size() < 64) comment_.append(line_, at_, std::min(stop - at_, std::size_t{64}));
      if (close == std::string::npos) {
        at_ = line_.size();
        continue;
      }
      at_ = close + 2;
      in_comment_ = false;
      end_comment();
      continue;
    }
    while (at_ < line_.size() && is_blank(line_[at_])) ++at_;
    if (at_ >= line_.size()) continue;
    if (opens_comment(line_, at_)) {
      in_comment_ = true;
      comment_where_ = line_where_;
      at_ += 2;
      continue;
    }
    std::size_t start = at_;
    while (at_ < line_.size() && !is_blank(line_[at_]) && !opens_comment(line_, at_)) ++at_;
    token.text.assign(line_, start, at_ - start);
    token.where = line_where_;
    token.kind = number_of(token.text, token.value) ? TokenKind::number : TokenKind::word;
    return;
  }
}
