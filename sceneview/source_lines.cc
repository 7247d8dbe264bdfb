/*
 * Reads a scene's text line by line through a stack of open files and carries out the simple "#"
 * directives itself. next() reads the top file with getline into one buffer that grows as needed,
 * strips the line end and passes "#" lines to directive(). directive() can push a conditional
 * branch onto branches_, change defined_, push an included file, or move the line counter. At a
 * file's end close_top() checks that the file closed every branch it opened, and reading goes on
 * in the file that included it. Messages name files by their index in file_names_, which intern()
 * assigns.
 */
#include "source_lines.h"

#include "joined.h"

#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// One entry on the include stack. branches_at_open lets "#else"/"#endif" in this file reach only
// branches opened here, and lets close_top() find any left open.
struct OpenFile {
  std::FILE* stream = nullptr;
  bool owned = false;
  std::string path;         // as opened, for "#include" beside it and cycle checks
  std::string key;          // the canonical path, or the path when it has none
  std::uint32_t shown = 0;  // index of the name messages use
  std::uint32_t line = 0;   // the line last read, as messages count it
  std::size_t branches_at_open = 0;
};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a directive after "#": the first word and the rest,
// blanks trimmed.
void split_directive(const std::string& line, std::string& word, std::string& rest) {
  // Callers pass only lines that contain '#'.
  std::size_t k = line.find('#') + 1;
  while (k < line.size() && is_blank(line[k])) ++k;
  std::size_t start = k;
  // A line marker's number is cut at its digits, so "#12\"a.sc\"" gives word "12" and rest
  // "\"a.sc\"".
  if (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) {
    while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
  } else {
    while (k < line.size() && !is_blank(line[k])) ++k;
  }
  word = line.substr(start, k - start);
  while (k < line.size() && is_blank(line[k])) ++k;
  std::size_t end = line.size();
  while (end > k && is_blank(line[end - 1])) --end;
  rest = line.substr(k, end - k);
}

// The one name after "#ifdef", "#define" and the like; empty when there
// is none or something follows it.
std::string single_name(const std::string& rest, bool& more) {
  std::size_t k = 0;
  while (k < rest.size() && !is_blank(rest[k]) && rest[k] != '(') ++k;
  more = k < rest.size();
  return rest.substr(0, k);
}

// The text between double quotes at the start of `text`, or nothing.
bool quoted(const std::string& text, std::string& inside) {
  if (text.size() < 2 || text[0] != '"') return false;
  std::size_t close = text.find('"', 1);
  if (close == std::string::npos) return false;
  // `inside` may be empty for `""`; the include handling rejects that.
  inside = text.substr(1, close - 1);
  return true;
}

}  // namespace

std::string folder_of(const std::string& path) {
  // "scenes/a.sc" gives "scenes/", and "a.sc" gives "", so its includes resolve against the
  // working directory.
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LineSource::LineSource(std::vector<std::string>& file_names, const std::string& path, std::FILE* in,
                       std::set<std::string> defined)
    : file_names_(file_names), defined_(std::move(defined)) {
  if (in != nullptr) {
    // Standard input keeps "-" as its path, so folder_of gives "" and its includes resolve against
    // the working directory.
    open(path, path == "-" ? "stdin" : path, in, {});
  } else {
    open(path, path, nullptr, {});
  }
}

LineSource::~LineSource() {
  while (!files_.empty()) {
    // Only streams this class opened are closed; the caller's `in` is left open.
    if (files_.back()->owned) std::fclose(files_.back()->stream);
    files_.pop_back();
  }
  std::free(buffer_);
}

std::uint32_t LineSource::intern(const std::string& name) {
  // A linear search, so a file included twice reuses the same index.
  for (std::size_t k = 0; k < file_names_.size(); ++k) {
    if (file_names_[k] == name) return static_cast<std::uint32_t>(k);
  }
  file_names_.push_back(name);
  return static_cast<std::uint32_t>(file_names_.size() - 1);
}

void LineSource::open(const std::string& path, const std::string& shown, std::FILE* in,
                      SourceRef from) {
  auto file = std::make_unique<OpenFile>();
  file->path = path;
  file->shown = intern(shown);
  file->branches_at_open = branches_.size();
  if (in != nullptr) {
    file->stream = in;
    file->key.assign(1, '-');
  } else {
    std::error_code ignored;
    // On failure weakly_canonical leaves the result empty, and the key falls back to the path as
    // written.
    auto canonical = std::filesystem::weakly_canonical(path, ignored);
    file->key = canonical.empty() ? path : canonical.string();
    // Only files currently on the stack count as a cycle, so the same file may be included twice
    // in sequence.
    for (const auto& open_file : files_) {
      if (open_file->key == file->key) {
        throw SceneError{from, joined({"\"", path, "\" includes itself (an include cycle)"})};
      }
    }
    file->stream = std::fopen(path.c_str(), "r");
    if (file->stream == nullptr) {
      std::string reason = std::strerror(errno);
      if (files_.empty()) throw SceneError{{file->shown, 0}, reason};
      throw SceneError{from, "cannot open \"" + path + "\": " + reason};
    }
    file->owned = true;
  }
  files_.push_back(std::move(file));
}

void LineSource::close_top() {
  OpenFile& file = *files_.back();
  if (branches_.size() > file.branches_at_open) {
    throw SceneError{branches_.back().where, "#ifdef or #ifndef without its #endif"};
  }
  if (file.owned) std::fclose(file.stream);
  files_.pop_back();
}

bool LineSource::next(std::string& line, SourceRef& where) {
  while (!files_.empty()) {
    OpenFile& file = *files_.back();
    // Cleared so that the read message reports this call's errno.
    errno = 0;
    ssize_t got = ::getline(&buffer_, &capacity_, file.stream);
    if (got < 0) {
      if (std::ferror(file.stream)) {
        throw SceneError{{file.shown, file.line}, std::string("read: ") + std::strerror(errno)};
      }
      close_top();
      continue;
    }
    ++file.line;
    std::size_t size = static_cast<std::size_t>(got);
    while (size > 0 && (buffer_[size - 1] == '\n' || buffer_[size - 1] == '\r')) --size;
    where = {file.shown, file.line};
    std::size_t first = 0;
    while (first < size && is_blank(buffer_[first])) ++first;
    // Directives are looked at even inside false branches, so that nesting stays matched.
    if (first < size && buffer_[first] == '#') {
      directive(std::string(buffer_, size), where);
      continue;
    }
    if (!active()) continue;
    line.assign(buffer_, size);
    return true;
  }
  return false;
}

void LineSource::directive(const std::string& line, SourceRef where) {
  std::string word, rest;
  split_directive(line, word, rest);
  bool more = false;
  if (word == "ifdef" || word == "ifndef") {
    std::string name = single_name(rest, more);
    if (name.empty()) throw SceneError{where, "#" + word + " needs a name"};
    bool is_defined = defined_.count(name) != 0;
    // With A undefined and B defined, "#ifdef B" inside "#ifdef A" gets outer_active false, so its
    // lines stay skipped.
    branches_.push_back({active(), word == "ifdef" ? is_defined : !is_defined, false, where});
    return;
  }
  if (word == "else" || word == "endif") {
    // Stops an "#endif" in an included file from closing a branch in the file that included it.
    if (branches_.size() <= files_.back()->branches_at_open) {
      throw SceneError{where, "#" + word + " without #ifdef or #ifndef"};
    }
    if (word == "endif") {
      branches_.pop_back();
    } else if (branches_.back().seen_else) {
      throw SceneError{where, "a second #else"};
    } else {
      branches_.back().seen_else = true;
      branches_.back().taking = !branches_.back().taking;
    }
    return;
  }
  if (word == "if" || word == "elif") {
    // An "#if" inside a false branch is kept as a never-taken branch so its "#else"/"#endif" still
    // match; "#elif", and "#if" in an active region, always need cpp.
    if (!active() && word == "if") {
      branches_.push_back({false, false, false, where});
      return;
    }
    throw NeedsCpp{where, "#" + word + " with an expression"};
  }
  // Past this point, directives in false branches are ignored, unknown ones included.
  if (!active()) return;
  if (word == "define" || word == "undef") {
    std::string name = single_name(rest, more);
    if (name.empty()) throw SceneError{where, "#" + word + " needs a name"};
    if (more && word == "define") throw NeedsCpp{where, "a macro with a value (" + name + ")"};
    if (word == "define") {
      defined_.insert(name);
    } else {
      defined_.erase(name);
    }
    return;
  }
  if (word == "include") {
    std::string name;
    if (!quoted(rest, name) || name.empty()) {
      throw SceneError{where, "#include needs a file name in double quotes"};
    }
    // This check runs before the push, so the top file plus kMaxIncludeDepth nested includes can
    // be open together.
    if (files_.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
      throw SceneError{
          where, "#include nested deeper than " + std::to_string(kMaxIncludeDepth) + " files"};
    }
    // "scenes/a.sc" including "parts/b.sc" opens "scenes/parts/b.sc".
    std::string path = name[0] == '/' ? name : folder_of(files_.back()->path) + name;
    open(path, path, nullptr, where);
    return;
  }
  if (word == "line" || (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))) {
    std::string number = word == "line" ? single_name(rest, more) : word;
    std::string after = word == "line" ? rest.substr(number.size()) : rest;
    while (!after.empty() && is_blank(after[0])) after.erase(0, 1);
    char* end = nullptr;
    unsigned long value = std::strtoul(number.c_str(), &end, 10);
    // A malformed number is ignored without a message.
    if (number.empty() || *end != '\0' || value > 0xffffffffUL) return;
    OpenFile& file = *files_.back();
    std::string name;
    if (quoted(after, name)) file.shown = intern(name);
    file.line = static_cast<std::uint32_t>(value == 0 ? 0 : value - 1);
    return;
  }
  if (word.empty()) return;
  // Unknown directives in taken lines are noted and do not stop the run.
  notes.push_back({where, "#" + word + ": a preprocessor line this reader does not follow"});
}
