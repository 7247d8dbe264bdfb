#include "library_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace hfimport {

namespace {

int temporary_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = where + "/hfimport-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

LibraryText::LibraryText(const GdalMessages& messages) : messages_(messages) {
  std::fflush(stderr);
  caught_ = temporary_file();
  if (caught_ < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(caught_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(caught_);
    saved_ = caught_ = -1;
  }
}

LibraryText::~LibraryText() {
  if (caught_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  // At most a screenful: a stack can be long, and it is only a warning.
  char text[8192];
  ssize_t length = ::pread(caught_, text, sizeof text, 0);
  ::close(caught_);
  if (length <= 0 || messages_.quiet || messages_.err == nullptr) return;
  std::string_view rest(text, static_cast<std::size_t>(length));
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.rfind("hfimport: ", 0) == 0) {  // the program's own, sent while caught
      std::fprintf(messages_.err, "%.*s\n", static_cast<int>(line.size()), line.data());
      continue;
    }
    std::fprintf(messages_.err, "hfimport: %s: %.*s\n", messages_.file.c_str(),
                 static_cast<int>(line.size()), line.data());
  }
}

}  // namespace hfimport
