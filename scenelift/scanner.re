// Old-syntax scanner. The rules below are tried in order; the longest match
// wins, and among matches of the same length the earlier rule.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exact_decimal.h"
#include "fatal.h"
#include "grammar.hh"
#include "number_format.h"
#include "scanner.h"

namespace {

[[noreturn]] void scanner_failure(const char* message) {
  throw Fatal{std::string(message) + "\n", kStatusFailure};
}

// Drops carriage returns wherever they stand; a byte 26, the end-of-file mark
// of old text files, ends the text. Returns the number of bytes kept.
size_t clean_block(Scanner& s, char* begin, size_t length) {
  char* end = begin + length;
  if (char* eof_mark = static_cast<char*>(std::memchr(begin, 26, length))) {
    s.input_ended = true;
    end = eof_mark;
  }
  char* cr = static_cast<char*>(std::memchr(begin, '\r', static_cast<size_t>(end - begin)));
  if (cr == nullptr) return static_cast<size_t>(end - begin);
  char* out = cr;
  for (char* p = cr; p < end; ++p)
    if (*p != '\r') *out++ = *p;
  return static_cast<size_t>(out - begin);
}

// Whether a read from `fd` would wait for data now.
bool would_wait(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 0;
}

// Tells the owner to pass on what has been scanned, if it wants to know.
void hand_off(Scanner& s, bool input_waits) {
  if (s.to.hand_off != nullptr) s.to.hand_off(s.to.owner, input_waits);
}

// Waits until the input has data, or the owner's wake descriptor says to
// stop waiting.
void wait_for_input(Scanner& s) {
  pollfd ready[2] = {{s.input.fd, POLLIN, 0}, {s.to.wake_fd, POLLIN, 0}};
  for (;;) {
    int count = ::poll(ready, s.to.wake_fd >= 0 ? 2 : 1, -1);
    if (count < 0 && errno == EINTR) continue;
    if (count > 0 && ready[1].revents != 0) throw ScanningStopped{};
    return;
  }
}

// One read: up to kReadSize bytes of the input into `to`, as much as is
// available; 0 at its end. Before a read that would wait, what has been
// scanned is handed on, so that its translation can reach the next program
// in a pipeline while this one waits.
size_t read_input(Scanner& s, char* to) {
  InputSource& in = s.input;
  if (in.fd < 0) {
    size_t got = std::fread(to, 1, kReadSize, in.stream);
    if (got == 0 && std::ferror(in.stream)) scanner_failure("read() in flex scanner failed");
    return got;
  }
  if (in.may_wait && would_wait(in.fd)) {
    hand_off(s, true);
    wait_for_input(s);
  }
  for (;;) {
    ssize_t got = ::read(in.fd, to, kReadSize);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor
      wait_for_input(s);
    } else if (errno != EINTR) {
      scanner_failure("read() in flex scanner failed");
    }
  }
}

// Reads up to kReadSize bytes behind the valid data; 0 once the input has ended.
size_t read_block(Scanner& s) {
  while (!s.input_ended) {
    size_t got = read_input(s, s.limit);
    if (got == 0) {
      s.input_ended = true;
      break;
    }
    size_t kept = clean_block(s, s.limit, got);
    s.limit += kept;
    *s.limit = '\0';
    if (kept > 0) return kept;
  }
  *s.limit = '\0';
  return 0;
}

// The automaton needs a character beyond the valid data. When the next read
// would not fit, the unfinished token moves to the front of the area first.
// Returns 0 when more data has arrived.
int fill_for_match(Scanner& s) {
  if (s.limit - s.area >= kMoveThreshold) {
    std::ptrdiff_t keep = s.limit - s.token;
    if (keep > kLongestToken) scanner_failure("flex input buffer overflowed");
    if (s.token > s.area) s.before_area = s.token[-1];
    std::ptrdiff_t shift = s.token - s.area;
    std::memmove(s.area, s.token, static_cast<size_t>(keep));
    s.cursor -= shift;
    s.marker -= shift;
    s.token = s.area;
    s.limit -= shift;
    *s.limit = '\0';
  }
  return read_block(s) > 0 ? 0 : 1;
}

// Makes data available for direct reading; false at end of input.
bool fill_for_read(Scanner& s) {
  if (s.cursor < s.limit) return true;
  if (s.input_ended) return false;
  if (s.cursor > s.area) s.before_area = s.cursor[-1];
  s.cursor = s.token = s.marker = s.limit = s.area;
  return read_block(s) > 0;
}

std::string& next_text(Scanner& s) {
  std::string& text = s.texts[s.next_text];
  s.next_text = (s.next_text + 1) % kTextRing;
  return text;
}

int name_token(Scanner& s) {
  std::string& text = next_text(s);
  text.assign(s.token, static_cast<size_t>(s.cursor - s.token));
  s.token_value.text = text.c_str();
  return NAME;
}

// Decimal digits with an optional sign; values beyond 32 bits wrap around.
int32_t parse_integer(const char* p, const char* end) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int integer_token(Scanner& s) {
  s.token_value.integer = parse_integer(s.token, s.cursor);
  return INTEGER;
}

// Reads a real's digits as one integer and its decimal exponent. Returns
// false for more digits than surely fit in 64 bits (the point counted among
// them when the fraction is empty) or an exponent too long to matter.
// The automaton has matched the text already, so a run of digits needs no
// bound: the character after the text ends every run (the longest match
// would have taken a digit there, and the valid data ends in a NUL).
bool read_short_real(const char* p, const char* end, uint64_t& mantissa, int& scale) {
  mantissa = 0;
  const char* first = p;
  for (; static_cast<unsigned>(*p - '0') < 10; ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  scale = 0;
  if (*p == '.') {
    const char* fraction = ++p;
    for (; static_cast<unsigned>(*p - '0') < 10; ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    scale = static_cast<int>(fraction - p);
  }
  if (p - first > 19 + (scale != 0)) return false;
  if (p < end) {  // exponent
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponent = 0;
    for (; p < end; ++p) {
      if (exponent > 1000) return false;
      exponent = exponent * 10 + (*p - '0');
    }
    scale += negative ? -exponent : exponent;
  }
  return true;
}

// Texts the short path cannot take: the library's exact conversion, and
// strtod for what it does not read.
[[gnu::noinline]] double convert_long_real(const char* p, const char* end) {
  double value = 0;
  auto [stop, error] = std::from_chars(p, end, value);
  if (error != std::errc() || stop != end) {
    std::string text(p, end);
    value = std::strtod(text.c_str(), nullptr);
  }
  return value;
}

// The text of a real whose digits cannot tell it, from its double. Out of
// line: rare, and its local array would give every real the stack check.
[[gnu::noinline]] void text_of_real(Number& n) {
  char text[kNumberTextSize];
  size_t length = format_number(n.real, text);
  std::memcpy(n.text, text, sizeof n.text);
  n.length = static_cast<uint8_t>(std::min(length, sizeof n.text));
}

// Exact decimal-to-double conversion; out-of-range texts give what strtod
// gives (infinity, or a denormal or zero). The shared exact path
// (exact_decimal.h) takes the usual real; its text in the current syntax is
// then made from the same digits, here or by the owner (make_texts).
int float_token(Scanner& s) {
  const char* p = s.token;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  double value = 0;
  uint64_t mantissa;
  int scale;
  SixDigits six;
  bool from_digits = false;
  if (read_short_real(p, s.cursor, mantissa, scale) &&
      exact_decimal_to_double(mantissa, scale, value)) {
    from_digits = round_decimal(mantissa, scale, six);
  } else {
    value = convert_long_real(p, s.cursor);
  }
  s.token_value.real = negative ? -value : value;
  Number& n = s.number;
  n.real = s.token_value.real;
  if (from_digits && !s.make_texts) {
    n.digits = {six, negative};
    n.length = 0;
  } else if (from_digits) {
    static_assert(sizeof n.text >= kSixDigitsTextSize);
    n.length = static_cast<uint8_t>(write_six_digits(six, negative, n.text));
  } else {
    text_of_real(n);
  }
  return FLOAT;
}

// The next character, taken directly without matching; -1 at end of input.
int read_char(Scanner& s) {
  if (!fill_for_read(s)) return -1;
  return static_cast<unsigned char>(*s.cursor++);
}

// Puts back the character that read_char has just returned; it is still in
// the area, just before the cursor.
void unread_char(Scanner& s) { --s.cursor; }

// The comment from "/*" to the first "*/" is copied unchanged, followed by
// one line end; a long one is handed on in pieces as it passes.
void copy_comment(Scanner& s) {
  s.to.copied->append("/*", 2);
  while (fill_for_read(s)) {
    char* star = static_cast<char*>(std::memchr(s.cursor, '*', static_cast<size_t>(s.limit - s.cursor)));
    char* stop = star == nullptr ? s.limit : star + 1;
    s.to.copied->append(s.cursor, stop);
    s.line += std::count(s.cursor, stop, '\n');
    s.cursor = stop;
    if (s.to.copied->size() > kCopiedHandOff) hand_off(s, false);
    if (star == nullptr) continue;
    int next = read_char(s);
    if (next == '/') {
      s.to.copied->push_back('/');
      break;
    }
    if (next < 0) break;
    unread_char(s);  // so that "**/" still ends the comment
  }
  s.to.copied->push_back('\n');
}

// Tabs are copied too; a run of them as long as a long comment is handed on
// in pieces as well.
void copy_tab(Scanner& s) {
  s.to.copied->push_back('\t');
  if (s.to.copied->size() > kCopiedHandOff) hand_off(s, false);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A line marker: an integer, then optionally a file name in double quotes.
// Number and name take effect from the next line on, as a preprocessor
// means them.
void read_line_marker(Scanner& s, const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && is_blank(*p)) ++p;
  const char* number = p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p == end || *p < '0' || *p > '9') return;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  s.marker_pending = true;
  s.marker_line = parse_integer(number, p);
  s.marker_names_file = true;
  while (p < end && is_blank(*p)) ++p;
  if (p < end && *p == '"' && p + 1 < end && p[1] != '"') {
    const char* name = p + 1;
    const char* close = static_cast<const char*>(std::memchr(name, '"', static_cast<size_t>(end - name)));
    s.marker_file_name.assign(name, close == nullptr ? end : close);
  } else if (text.find('"') != std::string::npos) {
    s.marker_file_name = "stdin";
  } else {
    s.marker_names_file = false;
  }
}

// A line end: the next line, or the one a line marker on this line gave.
void end_line(Scanner& s) {
  ++s.line;
  if (!s.marker_pending) return;
  s.marker_pending = false;
  s.line = s.marker_line;
  if (s.marker_names_file) {
    s.file_name = s.marker_file_name;
    ++s.file_name_changes;
  }
}

// Out of line: rare, and its string copy would make every token's call
// save registers.
[[gnu::noinline]] void take_file_name(Scanner& s) {
  s.current_file_name = s.file_name;
  s.current_file_name_changes = s.file_name_changes;
}

// The token just scanned stands on the scanning point's line.
int at_scanned_position(Scanner& s, int kind) {
  s.current_line = s.line;
  if (s.current_file_name_changes != s.file_name_changes) take_file_name(s);
  return kind;
}

// The rest of a line that begins with '#'. The line end is pushed back so
// that the token after it is at line start again.
int read_hash_line(Scanner& s) {
  std::string& line = next_text(s);
  line.clear();
  while (fill_for_read(s)) {
    char* newline = static_cast<char*>(std::memchr(s.cursor, '\n', static_cast<size_t>(s.limit - s.cursor)));
    char* stop = newline == nullptr ? s.limit : newline;
    line.append(s.cursor, stop);
    s.cursor = stop;
    if (newline != nullptr) break;
  }
  read_line_marker(s, line);
  s.token_value.text = line.c_str();
  return HASHLINE;
}

}  // namespace

void open_scanner(Scanner& s, std::FILE* in, const std::string& name, const ScannerOwner& to) {
  s.input.stream = in;
  s.input.fd = fileno(in);
  struct stat status;
  s.input.may_wait = s.input.fd >= 0 && (fstat(s.input.fd, &status) != 0 || !S_ISREG(status.st_mode));
  s.to = to;
  s.line = s.current_line = 1;
  s.file_name = s.current_file_name = name;
  s.cursor = s.marker = s.token = s.limit = s.area;
  s.area[0] = '\0';
  s.input_ended = false;
  s.before_area = '\n';
}

namespace {

// A '#' is a preprocessor line only at the start of a line.
int hash_token(Scanner& s) {
  char before = s.token > s.area ? s.token[-1] : s.before_area;
  return before == '\n' ? read_hash_line(s) : '#';
}

// The automaton's positions are locals while it runs, where the compiler
// can keep them in registers: stepping the scanner's own would store and
// reload them at every character. They are the scanner's again whenever
// anything else may look at them: before more input is read, before a
// comment is copied, and once a token is found.
inline void hand_back(Scanner& s, char* token, char* cursor, char* marker) {
  s.token = token;
  s.cursor = cursor;
  s.marker = marker;
}

// More input for the automaton; false at its end.
bool fill(Scanner& s, char* token, char* cursor, char* marker) {
  hand_back(s, token, cursor, marker);
  return fill_for_match(s) == 0;
}

// The kind of the next token's rule: a token's kind, or NAME, INTEGER,
// FLOAT and '#' for the rules whose value (or kind) the caller works out
// from the text between s.token and s.cursor.
int match_token(Scanner& s) {
  char* cursor = s.cursor;
  char* token = cursor;
  char* marker = cursor;
  bool more;
  // Every rule that ends the match returns from this lambda, so that the
  // positions are handed back in one place below; inlined, it keeps them
  // in registers.
  int kind = [&]() __attribute__((always_inline)) -> int {
    for (;;) {
      token = marker = cursor;
      /*!re2c
        re2c:api:style = free-form;
        re2c:define:YYCTYPE = "unsigned char";
        re2c:define:YYCURSOR = "cursor";
        re2c:define:YYMARKER = "marker";
        re2c:define:YYLIMIT = "s.limit";
        re2c:define:YYFILL = "(more = fill(s, token, cursor, marker), token = s.token, cursor = s.cursor, marker = s.marker, more)";
        re2c:eof = 0;

        sign     = [+-];
        digits   = [0-9]+;
        exponent = [Ee] sign? digits;
        name     = [A-Za-z/] [A-Za-z0-9_./-]*;

        "\t"          { copy_tab(s); continue; }
        "\n"          { end_line(s); continue; }
        " "           { continue; }
        "#"           { return '#'; }
        "/*"          { hand_back(s, token, cursor, marker); copy_comment(s); cursor = s.cursor; continue; }

        "adaptive"    { return ADAPTIVE; }
        "aperture"    { return APERTURE; }
        "background"  { return BACKGROUND; }
        "blotch"      { return BLOTCH; }
        "box"         { return BOX; }
        "bump"        { return BUMP; }
        "checker"     { return CHECKER; }
        "cone"        { return CONE; }
        "contrast"    { return CONTRAST; }
        "cutoff"      { return CUTOFF; }
        "cylinder"    { return CYLINDER; }
        "defend"      { return DEFEND; }
        "define"      { return DEFINE; }
        "directional" { return DIRECTIONAL; }
        "endfile"     { return ENDFILE; }
        "extended"    { return EXTENDED; }
        "eyep"        { return EYEP; }
        "fbm"         { return FBM; }
        "fbmbump"     { return FBMBUMP; }
        "focaldist"   { return FOCALDIST; }
        "fog"         { return FOG; }
        "fov"         { return FOV; }
        "gloss"       { return GLOSS; }
        "grid"        { return GRID; }
        "heightfield" { return HEIGHTFIELD; }
        "jittered"    { return JITTERED; }
        "light"       { return LIGHT; }
        "list"        { return LIST; }
        "lookp"       { return LOOKP; }
        "marble"      { return MARBLE; }
        "maxdepth"    { return MAXDEPTH; }
        "mist"        { return MIST; }
        "object"      { return OBJECT; }
        "outfile"     { return OUTFILE; }
        "plane"       { return PLANE; }
        "point"       { return POINT; }
        "poly"        { return POLY; }
        "resolution"  { return RESOLUTION; }
        "rotate"      { return ROTATE; }
        "samples"     { return SAMPLES; }
        "scale"       { return SCALE; }
        "screen"      { return SCREEN; }
        "sphere"      { return SPHERE; }
        "superq"      { return SUPERQ; }
        "surface"     { return SURFACE; }
        "texture"     { return TEXTURE; }
        "transform"   { return TRANSFORM; }
        "translate"   { return TRANSLATE; }
        "triangle"    { return TRIANGLE; }
        "up"          { return UP; }
        "wood"        { return WOOD; }

        name                               { return NAME; }
        sign? digits                       { return INTEGER; }
        sign? digits "." [0-9]* exponent?  { return FLOAT; }
        sign? "." digits exponent?         { return FLOAT; }
        sign? digits exponent              { return FLOAT; }
        [^\n\x00]                          { return static_cast<unsigned char>(*token); }

        *             { scanner_failure("no match in flex scanner - possible NULL in input"); }
        $             { return 0; }
      */
    }
  }();
  hand_back(s, token, cursor, marker);
  return kind;
}

int scan_token(Scanner& s) {
  switch (int kind = match_token(s)) {
    case NAME: return name_token(s);
    case INTEGER: return integer_token(s);
    case FLOAT: return float_token(s);
    case '#': return hash_token(s);
    default: return kind;
  }
}

}  // namespace

int next_token(Scanner& s) {
  int kind = scan_token(s);
  // End of input keeps the position of the last token: an error there is
  // reported where the input stopped making sense.
  return kind == 0 ? 0 : at_scanned_position(s, kind);
}
